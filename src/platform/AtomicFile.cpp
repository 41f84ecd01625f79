#include "platform/AtomicFile.h"

#include "platform/RuntimeException.h"

#include <QSaveFile>

bool AtomicFile::Write(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
}

void AtomicFile::WriteOrThrow(const QString& path, const QByteArray& bytes, const QString& what,
                              int errorNumber) {
    QString error;
    if (!Write(path, bytes, &error))
        throw IOException(QStringLiteral("Cannot write %1 \"%2\": %3").arg(what, path, error), errorNumber);
}
