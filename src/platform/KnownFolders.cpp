/*
 * Looks up per-user and program folders, and makes the private ones. The plain lookups only build
 * a path, while SharedPrivate and ProgramTemporary also create the folder through
 * EnsurePrivateFolder, which checks who owns it. ProgramTemporary tries the shared folder first
 * and turns to a freshly named one only when that comes back empty, remembering it for later
 * calls.
 */
#include "platform/KnownFolders.h"

#include "services/BuildConfig.h"
#include "platform/RuntimeException.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

QString KnownFolders::ApplicationData() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString KnownFolders::ProgramData() {
    return QDir(ApplicationData()).filePath(QString::fromLatin1(ApplicationIdentifier));
}

QString KnownFolders::Temporary() {
    return QDir::tempPath();
}

QString KnownFolders::Runtime() {
    const QByteArray native = qgetenv("XDG_RUNTIME_DIR");
    if (native.isEmpty() || !native.startsWith('/'))
        return {};
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link fails the folder test even when it points
    // to a folder. A mode of 0750 fails too, since 0750 & 0077 is 0050.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0)
        return {};
    return QFile::decodeName(native);
}

namespace {

QString fixedTemporary() {
    return QDir(KnownFolders::Temporary())
        .filePath(QStringLiteral("%1-%2")
                      .arg(QString::fromLatin1(KnownFolders::ApplicationIdentifier))
                      .arg(::getuid()));
}

// A fresh private folder beside the name someone else holds; one per process and temporary folder.
QString freshTemporary(const QString& taken) {
    static QMutex lock;
    static QString forName;
    static QString made;
    QMutexLocker locker(&lock);
    // The remembered folder is looked for again on each call: if it was deleted meanwhile, a new
    // one is made.
    if (forName == taken && QFileInfo(made).isDir())
        return made;
    // mkdtemp writes the chosen name over the six X's in place, so pattern holds the real path
    // afterwards.
    QByteArray pattern = QFile::encodeName(taken) + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw IOException(QStringLiteral("Cannot create a private temporary folder beside \"%1\"").arg(taken),
                          errno);
    forName = taken;
    made = QFile::decodeName(pattern);
    return made;
}

} // namespace

QString KnownFolders::SharedPrivate() {
    const QString runtime = Runtime();
    const QString path = runtime.isEmpty()
                             ? fixedTemporary()
                             : QDir(runtime).filePath(QString::fromLatin1(ApplicationIdentifier));
    // A failure becomes a warning and an empty path, which ProgramTemporary takes as the sign to
    // use a fresh name.
    try {
        EnsurePrivateFolder(path);
        return path;
    } catch (const IOException& error) {
        qWarning().noquote() << error.Message();
        return {};
    }
}

QString KnownFolders::ProgramTemporary() {
    const QString shared = SharedPrivate();
    if (!shared.isEmpty())
        return shared;
    // The fixed name is someone else's (or no folder of ours): a name nobody can have taken.
    const QString path = freshTemporary(fixedTemporary());
    EnsurePrivateFolder(path);
    return path;
}

QString KnownFolders::UserHome() {
    return QDir::homePath();
}

QString KnownFolders::Caches() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString KnownFolders::Downloads() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString KnownFolders::Resources() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QString::fromLatin1(BuildConfig::ResourcesFolderName));
}

void KnownFolders::EnsurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // A name that already exists is no failure yet; the checks below decide whether it can be
    // used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw IOException(QStringLiteral("Cannot create the folder \"%1\"").arg(path), errno);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        throw IOException(QStringLiteral("Cannot read the folder \"%1\"").arg(path), errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw IOException(QStringLiteral("The folder \"%1\" is not the user's own").arg(path), 13);
    // Reached only after the ownership test. A folder of the user's left at 0755 is narrowed to
    // 0700 rather than refused, unlike in Runtime().
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw IOException(QStringLiteral("Cannot protect the folder \"%1\"").arg(path), errno);
}
