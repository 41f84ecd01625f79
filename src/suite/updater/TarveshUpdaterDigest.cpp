/*
 * Feeds a file chunk by chunk to an MD5 hash, asking before each read whether to stop and
 * reporting progress after it, and gives an empty string when it cannot finish.
 */
#include "suite/updater/TarveshUpdaterDigest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QThread>

QString TarveshUpdaterDigest::digestFile(const QString& path, const Progress& progress,
                                         const Interrupted& interrupted) {
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    const qint64 length = file.size();
    while (!file.atEnd()) {
        if (interrupted && interrupted())
            return {};
        const QByteArray chunk = file.read(ChunkSize);
        // An empty chunk is a failure only when the file reports an error; otherwise the data has
        // ended and the digest of what was read stands.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return {};
            break;
        }
        hash.addData(chunk);
        if (progress)
            progress(length > 0 ? double(file.pos()) / double(length) * 100.0 : 100.0);
        QThread::yieldCurrentThread();
    }
    return QString::fromLatin1(hash.result().toHex());
}
