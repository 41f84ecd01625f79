#pragma once

#include "crashreport/SentrySecretFilter.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

// One attachment item of an envelope: its header line ("type", "length" in bytes, "filename",
// "content_type" when given), a line feed, the payload and a line feed. Payloads pass through
// the secret filter; one over Limit bytes is left out, and its size is tested before anything
// is read.
class SentryAttachment {
public:
    static constexpr qint64 Limit = 20971520;

    // Empty when the file is missing, is no plain file, cannot be read or is over the limit.
    static QByteArray FromFile(const QFileInfo& file, const QString& contentType,
                               const SentrySecretFilter& filter);
    // An empty text gives the empty item (length 0, no file name); over the limit, nothing.
    static QByteArray FromText(const QString& content, const QString& fileName, const QString& contentType,
                               const SentrySecretFilter& filter);

private:
    static QByteArray item(const QByteArray& payload, const QString& fileName, const QString& contentType);
};
