/*
 * Turns a file or a text into the bytes of one attachment item. Both ways in check the size first,
 * then filter the content and only then call item, because the length in the header must count the
 * filtered bytes that follow it.
 */
#include "crashreport/SentryAttachment.h"

#include "platform/Json.h"

#include <QDebug>
#include <QFile>

namespace {
void logDiscarded() {
    qDebug().noquote()
        << "Corvel_Sentry.SentryController.GenerateAttachmentEnvelope attachment discarded (over 20MiB)";
}
} // namespace

QByteArray SentryAttachment::item(const QByteArray& payload, const QString& fileName,
                                  const QString& contentType) {
    Json::Value header = Json::Value::object();
    header["type"] = "attachment";
    header["length"] = payload.size();
    header["filename"] = Json::Std(fileName);
    if (!contentType.isEmpty())
        header["content_type"] = Json::Std(contentType);
    return Json::DumpUtf8(header) + '\n' + payload + '\n';
}

QByteArray SentryAttachment::FromFile(const QFileInfo& file, const QString& contentType,
                                      const SentrySecretFilter& filter) {
    if (!file.exists() || !file.isFile())
        return {};
    if (file.size() > Limit) {
        logDiscarded();
        return {};
    }
    QFile input(file.filePath());
    if (!input.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "Corvel_Sentry.SentryController.GenerateAttachmentEnvelope cannot read"
                           << file.fileName();
        return {};
    }
    // No more than the limit, whatever the file grew to since its size was taken.
    const QByteArray content = input.read(Limit + 1);
    // The read asks for one byte more than the limit, which tells the cases apart: 20971520 bytes
    // is a file just at the limit and passes, 20971521 means there was more.
    if (content.size() > Limit) {
        logDiscarded();
        return {};
    }
    // A read that broke off part way gives nothing rather than a shortened attachment.
    if (input.error() != QFileDevice::NoError)
        return {};
    return item(filter.Filter(content), file.fileName(), contentType);
}

QByteArray SentryAttachment::FromText(const QString& content, const QString& fileName,
                                      const QString& contentType, const SentrySecretFilter& filter) {
    // Answered before item is reached, so the name and content type given are left out here.
    if (content.isEmpty())
        return Json::DumpUtf8(Json::Value{{"type", "attachment"}, {"length", 0}}) + "\n\n";
    const QByteArray bytes = content.toUtf8();
    if (bytes.size() > Limit) {
        logDiscarded();
        return {};
    }
    return item(filter.Filter(bytes), fileName, contentType);
}
