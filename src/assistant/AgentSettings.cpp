#include "assistant/AgentSettings.h"

#include "app/App.h"
#include "app/EncryptionProvider.h"
#include "app/SettingsProvider.h"
#include "assistant/DocumentAgent.h"
#include "platform/TextNumber.h"

#include <QStringDecoder>
#include <optional>

namespace {

// The plain text of a stored secret, or nothing when it is stored but does not decrypt to UTF-8
// (a damaged value, a replaced key file). The key file's own failures pass to the caller.
std::optional<QString> readSecret(SettingsProvider& settings, const QString& settingsKey,
                                  const QString& secretName) {
    const QString stored = settings.Lookup(settingsKey, QString());
    if (stored.trimmed().isEmpty())
        return QString();
    EncryptionProvider secrets(QString::fromLatin1(App::ApplicationIdentifier), secretName);
    try {
        const auto decoded =
            QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(secrets.decryptContent(*decoded));
        if (utf8.hasError())
            return std::nullopt;
        return text;
    } catch (const RuntimeException&) {
        return std::nullopt;
    }
}

} // namespace

AgentSettings AgentSettings::Read(SettingsProvider& settings) {
    AgentSettings result;
    result.APIKey =
        readSecret(settings, QStringLiteral("AgentKey"), QStringLiteral("agentKey")).value_or(QString());
    const std::optional<QString> endpoint =
        readSecret(settings, QStringLiteral("AgentEndpoint"), QStringLiteral("agentEndpoint"));
    result.EndpointURL = endpoint.value_or(QString());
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
