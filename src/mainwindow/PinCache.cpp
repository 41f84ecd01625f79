/*
 * Answers pin questions from a cached list, comparing the settings file's status with the one
 * noted at the last read.
 */
#include "mainwindow/PinCache.h"

#include "services/PinnedFiles.h"
#include "services/SettingsProvider.h"

#include <QFile>
#include <sys/stat.h>

QByteArray PinCache::signature(const QString& file) const {
    struct stat st {};
    // A missing file has a constant signature, so its absence alone does not cause repeated reads.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return QByteArrayLiteral("missing");
    return QByteArray::number(qulonglong(st.st_ino)) + ':' + QByteArray::number(qlonglong(st.st_size)) + ':' +
           QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}

bool PinCache::IsPinned(SettingsProvider* store, const QString& path) {
    if (!store || path.isEmpty())
        return false;
    // Taken before the read: a write in between leaves an older signature, and the next question
    // reads again.
    const QByteArray now = signature(store->Path());
    if (!mValid || mStore != store || now != mSignature) {
        mPaths = PinnedFiles(*store).Paths();
        mStore = store;
        mSignature = now;
        mValid = true;
    }
    return mPaths.contains(path);
}
