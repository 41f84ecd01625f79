/*
 * Checks how AgentSettings::Read turns stored settings into a key, an endpoint, a model and a
 * time-out, and how ApplyTo hands them to a DocumentAgent. The key and the endpoint are stored
 * encrypted, so the tests build those values with the helper below; the model and the time-out are
 * stored as plain text. Each test resets the environment before it opens its settings, so that
 * nothing stored earlier shows through.
 */
#include "TestEnvironment.h"

#include "services/EncryptionProvider.h"
#include "services/SettingsProvider.h"
#include "application/App.h"
#include "assistant/AgentSettings.h"
#include "assistant/DocumentAgent.h"

#include <gtest/gtest.h>

namespace {

// The secret name selects the key, so text made under one name does not read back under another.
// Base64 turns the encrypted bytes into text that a setting can hold.
QString encrypted(const QString& secretName, const QString& text) {
    EncryptionProvider secrets(QString::fromLatin1(App::ApplicationIdentifier), secretName);
    return QString::fromLatin1(secrets.encryptContent(text.toUtf8()).toBase64());
}

} // namespace

TEST(AgentSettingsTest, ReadsWhatTheSettingsWindowStores) {
    TestEnvironment::Reset();
    SettingsProvider settings(QString::fromLatin1(App::ApplicationIdentifier));

    // Nothing stored: no key, no endpoint, the default model and time-out.
    AgentSettings empty = AgentSettings::Read(settings);
    EXPECT_EQ(empty.APIKey, QString());
    EXPECT_EQ(empty.EndpointURL, QString());
    EXPECT_FALSE(empty.EndpointUnreadable);
    EXPECT_EQ(empty.ModelName, QStringLiteral("gpt-4o"));
    EXPECT_EQ(empty.Timeout, 60);

    // The spaces around the key must survive: reading does not trim it.
    settings.setValue(QStringLiteral("AgentKey"),
                      encrypted(QStringLiteral("agentKey"), QStringLiteral(" sk-1 ")));
    settings.setValue(QStringLiteral("AgentEndpoint"),
                      encrypted(QStringLiteral("agentEndpoint"),
                                QStringLiteral("https://llm.example/v1/chat/completions")));
    // A stored empty model stays empty; the default "gpt-4o" stands in only when nothing is
    // stored.
    settings.setValue(QStringLiteral("AgentModel"), QString());
    settings.setValue(QStringLiteral("AgentTimeout"), QStringLiteral("5"));
    AgentSettings stored = AgentSettings::Read(settings);
    EXPECT_EQ(stored.APIKey, QStringLiteral(" sk-1 "));
    EXPECT_EQ(stored.EndpointURL, QStringLiteral("https://llm.example/v1/chat/completions"));
    EXPECT_EQ(stored.ModelName, QString());
    EXPECT_EQ(stored.Timeout, 5);

    // The agent starts with the model "m", so the empty name expected below shows that ApplyTo
    // overwrites even with an empty value.
    DocumentAgent agent(QString(), QString(), QStringLiteral("m"), QString());
    stored.ApplyTo(agent);
    EXPECT_EQ(agent.APIKey(), QStringLiteral(" sk-1 "));
    EXPECT_EQ(agent.EndpointURL(), QStringLiteral("https://llm.example/v1/chat/completions"));
    EXPECT_EQ(agent.ModelName(), QString());
    EXPECT_EQ(agent.Timeout(), 5);
}

TEST(AgentSettingsTest, ADamagedSecretReadsAsEmptyAndNoOtherEndpointTakesItsPlace) {
    TestEnvironment::Reset();
    SettingsProvider settings(QString::fromLatin1(App::ApplicationIdentifier));
    // Each pair: the stored key, the stored endpoint; the last made with each other's key file.
    const QList<QPair<QString, QString>> damaged = {
        {QStringLiteral("not base64 at all!"), QStringLiteral("not base64 at all!")},
        {QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA==")},
        {encrypted(QStringLiteral("agentEndpoint"), QStringLiteral("sk-wrong-file")),
         encrypted(QStringLiteral("agentKey"), QStringLiteral("https://wrong.file/"))},
    };
    for (const auto& [key, value] : damaged) {
        settings.setValue(QStringLiteral("AgentKey"), key);
        settings.setValue(QStringLiteral("AgentEndpoint"), value);
        const AgentSettings read = AgentSettings::Read(settings);
        EXPECT_EQ(read.APIKey, QString()) << value.toStdString();
        EXPECT_EQ(read.EndpointURL, QString()) << value.toStdString();
        // The flag tells a damaged endpoint from one never stored, since both read as empty text.
        EXPECT_TRUE(read.EndpointUnreadable) << value.toStdString();
        // The stored values are left for the settings window to replace.
        EXPECT_EQ(settings.Lookup(QStringLiteral("AgentEndpoint"), QString()), value);
    }
}
