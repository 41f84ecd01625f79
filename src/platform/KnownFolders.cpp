#include "platform/KnownFolders.h"

#include "app/BuildConfig.h"
#include "platform/RuntimeException.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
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

QString KnownFolders::ProgramTemporary() {
    const QString path =
        QDir(Temporary())
            .filePath(
                QStringLiteral("%1-%2").arg(QString::fromLatin1(ApplicationIdentifier)).arg(::getuid()));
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
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw IOException(QStringLiteral("Cannot create the folder \"%1\"").arg(path), errno);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        throw IOException(QStringLiteral("Cannot read the folder \"%1\"").arg(path), errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw IOException(QStringLiteral("The folder \"%1\" is not the user's own").arg(path), 13);
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw IOException(QStringLiteral("Cannot protect the folder \"%1\"").arg(path), errno);
}
