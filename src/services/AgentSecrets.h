#pragma once

#include <QString>

class SettingsProvider;

// The assistant's two secrets, its endpoint URL and API key, as the settings store keeps them:
// each encrypted with its own key (EncryptionProvider) and stored as Base64 of the cipher bytes.
// The settings window and the assistant both read and write them here.
//
// A key that cannot be used (its file empty, cut short or not Base64, or its folder not the
// user's own) is no error that ends anything: the secret then counts as missing, nothing is
// stored over it, and Problem() says what is wrong so that the caller can show it.
class AgentSecrets {
public:
    enum class Secret { Endpoint, Key };

    // The settings keys and the names of the secrets' keys.
    static constexpr const char* EndpointKey = "AgentEndpoint";
    static constexpr const char* KeyKey = "AgentKey";
    static constexpr const char* EndpointSecretName = "agentEndpoint";
    static constexpr const char* KeySecretName = "agentKey";

    AgentSecrets(SettingsProvider& settings, QString identifier);

    // The stored secret as text; empty when nothing is stored or what is stored does not decrypt
    // (a damaged value, a replaced key). Only an unusable key sets Problem().
    QString Read(Secret secret);
    // Encrypts text and stores it. False, with Problem() set and the stored value untouched, when
    // the secret's key cannot be used. Errors of the settings store pass to the caller.
    bool Write(Secret secret, const QString& text);
    // Whether the secret's key can be used (made when missing); sets Problem() when not.
    bool Check(Secret secret);

    // What was wrong with a key in the calls since this object was made; empty when nothing.
    QString Problem() const { return mProblem; }

private:
    static const char* settingsKey(Secret secret);
    static const char* secretName(Secret secret);
    // The secret's 16-byte key, or empty with Problem() set.
    QByteArray usableKey(Secret secret);
    // Adds a problem to Problem() (once) and to the log.
    void note(const QString& problem);

    SettingsProvider& mSettings;
    QString mIdentifier;
    QString mProblem;
};
