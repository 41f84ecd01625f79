/*
 * Replaces known secrets in texts, byte arrays and JSON trees. The constructor settles which
 * secrets count and in what order, and the Filter overloads apply them in that order. AgentSecrets
 * gathers candidates from the settings, and its list can be passed to the constructor.
 */
#include "crashreport/SentrySecretFilter.h"

#include "services/EncryptionProvider.h"
#include "services/SettingsProvider.h"
#include "platform/KnownFolders.h"

#include <QUrl>
#include <algorithm>

namespace {

// The decrypted value of a secret setting, or empty.
QString decryptSetting(SettingsProvider& settings, const QString& key, const QString& name) {
    // Any failure, from lookup to decryption, ends as an empty text, which AgentSecrets leaves
    // out; the other setting is still tried.
    try {
        const QString stored = settings.Lookup(key, QString());
        if (stored.trimmed().isEmpty())
            return {};
        EncryptionProvider provider(QString::fromLatin1(KnownFolders::ApplicationIdentifier), name);
        return QString::fromUtf8(provider.decryptContent(QByteArray::fromBase64(stored.toLatin1())))
            .trimmed();
    } catch (...) {
        return {};
    }
}

} // namespace

SentrySecretFilter::SentrySecretFilter(QStringList secrets) {
    for (QString& secret : secrets) {
        // A secret of 3 characters is dropped and one of 4 kept; duplicates are stored once.
        if (secret.size() >= MinimumLength && !mSecrets.contains(secret))
            mSecrets.append(secret);
    }
    // Longest first, so that a secret containing another is replaced whole.
    std::sort(mSecrets.begin(), mSecrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString SentrySecretFilter::Filter(QString text) const {
    for (const QString& secret : mSecrets)
        text.replace(secret, QLatin1String(Replacement));
    return text;
}

QByteArray SentrySecretFilter::Filter(QByteArray bytes) const {
    for (const QString& secret : mSecrets)
        bytes.replace(secret.toUtf8(), QByteArray(Replacement));
    return bytes;
}

void SentrySecretFilter::Filter(Json::Value& value) const {
    if (mSecrets.isEmpty())
        return;
    if (value.is_string()) {
        const QString text = Json::Q(value.get<std::string>());
        const QString filtered = Filter(text);
        if (filtered != text)
            value = Json::Std(filtered);
    } else if (value.is_array()) {
        for (auto& element : value)
            Filter(element);
    } else if (value.is_object()) {
        // A member name cannot be changed in place, so the object is rebuilt with filtered names
        // and values. If two names become equal after filtering, the later member replaces the
        // earlier one.
        Json::Value result = Json::Value::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            Json::Value member = it.value();
            Filter(member);
            result[Json::Std(Filter(Json::Q(it.key())))] = std::move(member);
        }
        value = std::move(result);
    }
}

QStringList SentrySecretFilter::AgentSecrets(SettingsProvider& settings) {
    QStringList secrets;
    const QString key = decryptSetting(settings, QStringLiteral("AgentKey"), QStringLiteral("agentKey"));
    if (!key.isEmpty())
        secrets.append(key);
    const QString endpoint =
        decryptSetting(settings, QStringLiteral("AgentEndpoint"), QStringLiteral("agentEndpoint"));
    if (!endpoint.isEmpty()) {
        secrets.append(endpoint);
        // The host is a secret of its own because a text may name it without the rest of the
        // endpoint. QUrl finds no host in an endpoint without a scheme, and then only the full
        // text is added.
        const QString host = QUrl(endpoint).host();
        if (!host.isEmpty())
            secrets.append(host);
    }
    return secrets;
}
