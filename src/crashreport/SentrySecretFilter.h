#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Keeps secrets out of what the crash reporter sends or stores: every occurrence of a secret in a
// text becomes "[Filtered]". Secrets shorter than MinimumLength are ignored, so that a one-letter
// value cannot blank out whole reports.
class SettingsProvider;

class SentrySecretFilter {
public:
    static constexpr int MinimumLength = 4;
    static constexpr const char* Replacement = "[Filtered]";

    explicit SentrySecretFilter(QStringList secrets = {});

    bool IsEmpty() const { return mSecrets.isEmpty(); }

    QString Filter(QString text) const;
    QByteArray Filter(QByteArray bytes) const;
    // Filters every string and member name of a JSON tree in place.
    void Filter(Json::Value& value) const;

    // The assistant's key and endpoint (and the endpoint's host), decrypted from the settings;
    // empty when they store none.
    static QStringList AgentSecrets(SettingsProvider& settings);

private:
    QStringList mSecrets;
};
