/*
 * Gives the standard folders as paths, taken from Qt's locations and the program's identifier. Of
 * these methods only ProgramTemporary touches the disk: it creates its folder through
 * EnsurePrivateFolder and so can throw IOException.
 */
#include "platform/SpecialFolder.h"

#include "app/BuildConfig.h"
#include "platform/RuntimeException.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QString SpecialFolder::ApplicationData() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString SpecialFolder::ProgramData() {
    return QDir(ApplicationData()).filePath(QString::fromLatin1(ApplicationIdentifier));
}

QString SpecialFolder::Temporary() {
    return QDir::tempPath();
}

// The user id in the name keeps users who share one temporary folder apart.
QString SpecialFolder::ProgramTemporary() {
    const QString path =
        QDir(Temporary())
            .filePath(
                QStringLiteral("%1-%2").arg(QString::fromLatin1(ApplicationIdentifier)).arg(::getuid()));
    EnsurePrivateFolder(path);
    return path;
}

QString SpecialFolder::UserHome() {
    return QDir::homePath();
}

QString SpecialFolder::Caches() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString SpecialFolder::Downloads() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString SpecialFolder::Resources() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QString::fromLatin1(BuildConfig::ResourcesFolderName));
}

void SpecialFolder::EnsurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is accepted here and examined below. Only the last part of the path is
    // created, so its parent must exist.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw IOException(QStringLiteral("Cannot create the folder \"%1\"").arg(path), errno);
    struct stat st {};
    // lstat looks at a symbolic link itself, so a link to a folder fails the test for a directory.
    if (::lstat(native.constData(), &st) != 0)
        throw IOException(QStringLiteral("Cannot read the folder \"%1\"").arg(path), errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw IOException(QStringLiteral("The folder \"%1\" is not the user's own").arg(path), 13);
    // A mode of 0755 leaves 0055 under the mask and is reset to 0700; 0700 leaves nothing and
    // stays.
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw IOException(QStringLiteral("Cannot protect the folder \"%1\"").arg(path), errno);
}
