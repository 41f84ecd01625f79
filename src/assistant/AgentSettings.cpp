/*
 * Reads the assistant's connection settings from the settings store and hands them to a
 * DocumentAgent. Read decrypts the key and endpoint through AgentSecrets and takes model and
 * time-out as plain text. ApplyTo then copies the result into the client, skipping an empty key or
 * endpoint.
 */
#include "assistant/AgentSettings.h"

#include "services/AgentSecrets.h"
#include "services/SettingsProvider.h"
#include "assistant/DocumentAgent.h"
#include "platform/KnownFolders.h"
#include "platform/TextNumber.h"

#include <optional>

namespace {

// The plain text of a stored secret, or nothing when one is stored but cannot be read (a damaged
// value, a replaced or unusable key).
std::optional<QString> readSecret(SettingsProvider& settings, AgentSecrets& secrets, AgentSecrets::Secret secret,
                                  const char* settingsKey) {
    const QString text = secrets.Read(secret);
    // An empty secret alone is ambiguous, so the raw setting decides: stored text that yields
    // nothing is unreadable, while a blank setting returns an empty string.
    if (text.isEmpty() && !settings.Lookup(QString::fromLatin1(settingsKey), QString()).trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

AgentSettings AgentSettings::Read(SettingsProvider& settings) {
    AgentSettings result;
    AgentSecrets secrets(settings, QString::fromLatin1(KnownFolders::ApplicationIdentifier));
    result.APIKey = readSecret(settings, secrets, AgentSecrets::Secret::Key, AgentSecrets::KeyKey).value_or(QString());
    const std::optional<QString> endpoint =
        readSecret(settings, secrets, AgentSecrets::Secret::Endpoint, AgentSecrets::EndpointKey);
    result.EndpointURL = endpoint.value_or(QString());
    // Only the endpoint keeps this distinction; an unreadable key becomes an empty one.
    result.EndpointUnreadable = !endpoint.has_value();
    result.ModelName = settings.Lookup(QStringLiteral("AgentModel"), QStringLiteral("gpt-4o"));
    result.Timeout = static_cast<qint64>(
        TextNumber::Val(settings.Lookup(QStringLiteral("AgentTimeout"), QStringLiteral("60"))));
    return result;
}

void AgentSettings::ApplyTo(DocumentAgent& agent) const {
    if (!APIKey.isEmpty())
        agent.setAPIKey(APIKey);
    if (!EndpointURL.isEmpty())
        agent.setEndpointURL(EndpointURL);
    agent.setModelName(ModelName);
    agent.setTimeout(Timeout);
}
