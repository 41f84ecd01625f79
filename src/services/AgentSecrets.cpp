/*
 * Keeps two secrets as encrypted Base64 text in the settings and gathers key problems into one
 * text for the caller. Read and Write go through Check first, which builds an EncryptionProvider
 * and so makes a missing key file, then use a second provider for the cipher work. Problems add up
 * over the object's life and are not cleared.
 */
#include "services/AgentSecrets.h"

#include "services/EncryptionProvider.h"
#include "services/SettingsProvider.h"
#include "platform/RuntimeException.h"

#include <QDebug>
#include <QStringDecoder>

#include <utility>

AgentSecrets::AgentSecrets(SettingsProvider& settings, QString identifier)
    : mSettings(settings), mIdentifier(std::move(identifier)) {}

const char* AgentSecrets::settingsKey(Secret secret) {
    return secret == Secret::Endpoint ? EndpointKey : KeyKey;
}

const char* AgentSecrets::secretName(Secret secret) {
    return secret == Secret::Endpoint ? EndpointSecretName : KeySecretName;
}

QByteArray AgentSecrets::usableKey(Secret secret) {
    const QString name = QString::fromLatin1(secretName(secret));
    const QString title = secret == Secret::Key ? QStringLiteral("API key") : QStringLiteral("endpoint URL");
    QString file;
    try {
        EncryptionProvider keys(mIdentifier, name);
        file = keys.KeyFile();
        const QByteArray key = keys.getPassword();
        if (key.size() == EncryptionProvider::KeyLength)
            return key;
    } catch (const RuntimeException& error) {
        // The key folder cannot be made or is not the user's own.
        note(QStringLiteral("The key for the %1 cannot be used: %2").arg(title, error.Message()));
        return {};
    }
    note(QStringLiteral("The key file \"%1\" is damaged, so the %2 cannot be read or saved. "
                        "Remove the file to make a new key, then enter the value again.")
             .arg(file, title));
    return {};
}

void AgentSecrets::note(const QString& problem) {
    qWarning().noquote() << problem;
    // Each occurrence is logged, but the collected text takes a problem once, so two calls that
    // fail on the same key show one line.
    if (mProblem.contains(problem))
        return;
    mProblem += mProblem.isEmpty() ? problem : QLatin1Char('\n') + problem;
}

bool AgentSecrets::Check(Secret secret) {
    return !usableKey(secret).isEmpty();
}

QString AgentSecrets::Read(Secret secret) {
    const QString stored = mSettings.Lookup(QString::fromLatin1(settingsKey(secret)), QString());
    // Tested before the key, so reading a secret that was never set neither creates a key file nor
    // reports a problem.
    if (stored.trimmed().isEmpty())
        return {};
    // Without this test an unusable key would raise in decryptContent and end in the catch below,
    // with nothing noted.
    if (!Check(secret))
        return {};
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    try {
        EncryptionProvider keys(mIdentifier, QString::fromLatin1(secretName(secret)));
        const QByteArray plain = keys.decryptContent(*decoded);
        // Only UTF-8 is ever stored; anything else is a wrong key whose padding happened to check
        // out, not the user's text.
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoding runs as the result is converted to QString, so hasError can be asked only
        // after this line.
        const QString text = utf8.decode(plain);
        return utf8.hasError() ? QString() : text;
    } catch (const RuntimeException&) {
        return {};
    }
}

bool AgentSecrets::Write(Secret secret, const QString& text) {
    if (!Check(secret))
        return false;
    QByteArray cipher;
    try {
        EncryptionProvider keys(mIdentifier, QString::fromLatin1(secretName(secret)));
        // Empty text is encrypted too: padding makes it 16 bytes, 24 characters in Base64, so it
        // is stored as a value and reads back as empty.
        cipher = keys.encryptContent(text.toUtf8());
    } catch (const RuntimeException& error) {
        note(error.Message());
        return false;
    }
    mSettings.setValue(QString::fromLatin1(settingsKey(secret)), QString::fromLatin1(cipher.toBase64()));
    return true;
}
