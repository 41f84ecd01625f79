#include "platform/AtomicFile.h"

#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The cause of a failure in words; where the folder is what refused, it is named.
QString cause(int error, const QString& folder = {}) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("no space left on the device");
    case EDQUOT:
        return QStringLiteral("the disk quota is exceeded");
    case EACCES:
    case EPERM:
        return folder.isEmpty() ? QStringLiteral("permission denied")
                                : QStringLiteral("permission denied: the folder \"%1\" cannot be written").arg(folder);
    case EROFS:
        return folder.isEmpty()
                   ? QStringLiteral("the file system is read-only")
                   : QStringLiteral("the folder \"%1\" is on a read-only file system").arg(folder);
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool writeAll(int fd, QByteArrayView bytes, off_t at) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(left), at);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        at += written;
        left -= written;
    }
    return true;
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The mode a new file gets: 0666 less the process's umask, read without changing it.
mode_t newFileMode() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(0666 & ~mask);
            }
    }
    return 0644;
}

// A new file beside target, open for writing, readable by its owner only until its mode is set.
struct Temporary {
    QByteArray path;
    int fd = -1;
};

Temporary createBeside(const QByteArray& folder, const QByteArray& name) {
    Temporary temp;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        temp.path = folder + '/' + '.' + name + '.' + suffix + ".tmp";
        temp.fd = ::open(temp.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (temp.fd >= 0 || errno != EEXIST)
            return temp;
    }
    return temp;
}

// Writes bytes whole into a new temporary file beside the target and syncs it.
// existing, when given, lends the file its owner, group and mode before any byte is written; a new
// file gets the default mode, a private copy keeps the owner-only mode it was made with.
enum class Lend { Existing, NewFile, Private };

bool writeTemporary(const QByteArray& folder, const QByteArray& name, const QByteArray& bytes, Lend lend,
                    const struct stat* existing, Temporary& temp, QString* error) {
    temp = createBeside(folder, name);
    if (temp.fd < 0) {
        *error = cause(errno, QFile::decodeName(folder));
        return false;
    }
    if (lend == Lend::Existing && existing) {
        // Owner and group first: changing them may clear set-id bits, which the mode then restores.
        // Where the system refuses the owner (not root), the group alone may still be kept.
        if (::fchown(temp.fd, existing->st_uid, existing->st_gid) != 0)
            (void)::fchown(temp.fd, uid_t(-1), existing->st_gid);
        (void)::fchmod(temp.fd, existing->st_mode & 07777);
    } else if (lend == Lend::NewFile) {
        (void)::fchmod(temp.fd, newFileMode());
    }
    if (!writeAll(temp.fd, bytes, 0) || ::fsync(temp.fd) != 0) {
        *error = cause(errno);
        ::close(temp.fd);
        ::unlink(temp.path.constData());
        temp.fd = -1;
        return false;
    }
    return true;
}

bool replace(const QByteArray& target, const QByteArray& folder, const QByteArray& name, const QByteArray& bytes,
             const struct stat* existing, QString* error) {
    Temporary temp;
    if (!writeTemporary(folder, name, bytes, existing ? Lend::Existing : Lend::NewFile, existing, temp, error))
        return false;
    if (::close(temp.fd) != 0 || ::rename(temp.path.constData(), target.constData()) != 0) {
        *error = cause(errno, QFile::decodeName(folder));
        ::unlink(temp.path.constData());
        return false;
    }
    syncFolder(folder);
    return true;
}

bool writeInPlace(const QByteArray& target, const QByteArray& folder, const QByteArray& name,
                  const QByteArray& bytes, const struct stat& existing, QString* error) {
    // The copy stays private: it may be kept for the user after a failure.
    Temporary temp;
    if (!writeTemporary(folder, name, bytes, Lend::Private, nullptr, temp, error))
        return false;
    ::close(temp.fd);
    const auto dropTemporary = [&] { ::unlink(temp.path.constData()); };

    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = cause(errno);
        dropTemporary();
        return false;
    }
    // Room for a longer text is taken before any byte of the file changes, so running out of space
    // leaves the old text whole.
    if (off_t(bytes.size()) > existing.st_size) {
        const int result = ::posix_fallocate(fd, 0, off_t(bytes.size()));
        if (result != 0) {
            (void)::ftruncate(fd, existing.st_size);
            ::close(fd);
            *error = cause(result);
            dropTemporary();
            return false;
        }
    }
    if (!writeAll(fd, bytes, 0) || ::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0) {
        const int failure = errno;
        ::close(fd);
        *error = QStringLiteral("%1; the file was only partly written. Its new text is kept in \"%2\"")
                     .arg(cause(failure), QFile::decodeName(temp.path));
        return false;
    }
    if (::close(fd) != 0) {
        *error = QStringLiteral("%1; the file may be only partly written. Its new text is kept in \"%2\"")
                     .arg(cause(errno), QFile::decodeName(temp.path));
        return false;
    }
    dropTemporary();
    return true;
}

} // namespace

bool AtomicFile::Write(const QString& path, const QByteArray& bytes, QString* error) {
    QString ignored;
    QString& reason = error ? *error : ignored;
    if (path.isEmpty()) {
        reason = QStringLiteral("no file name");
        return false;
    }
    // A symbolic link stays a link: the file it names is the one written.
    QString resolved = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(resolved).isSymLink()) {
        const QString canonical = QFileInfo(resolved).canonicalFilePath();
        if (!canonical.isEmpty())
            resolved = canonical;
    }
    const QByteArray target = QFile::encodeName(resolved);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? target.left(slash) : QByteArray("/");
    const QByteArray name = target.mid(slash + 1);

    struct stat existing {};
    if (::stat(target.constData(), &existing) != 0) {
        if (errno != ENOENT) {
            reason = cause(errno, QFile::decodeName(folder));
            return false;
        }
        return replace(target, folder, name, bytes, nullptr, &reason);
    }
    if (!S_ISREG(existing.st_mode)) {
        reason = QStringLiteral("it is not a regular file");
        return false;
    }
    // A file that may not be written is not replaced behind its owner's back.
    if (::access(target.constData(), W_OK) != 0) {
        const int failure = errno;
        reason = failure == EACCES ? QStringLiteral("permission denied: the file is read-only") : cause(failure);
        return false;
    }
    if (existing.st_nlink > 1)
        return writeInPlace(target, folder, name, bytes, existing, &reason);
    return replace(target, folder, name, bytes, &existing, &reason);
}

void AtomicFile::WriteOrThrow(const QString& path, const QByteArray& bytes, const QString& what,
                              int errorNumber) {
    QString error;
    if (!Write(path, bytes, &error))
        throw IOException(QStringLiteral("Cannot write %1 \"%2\": %3").arg(what, path, error), errorNumber);
}

void AtomicFile::WriteNewOrThrow(const QString& path, std::initializer_list<QByteArrayView> parts,
                                 const QString& what, int errorNumber) {
    const auto fail = [&](int failure, const QString& folder = {}) {
        throw IOException(QStringLiteral("Cannot write %1 \"%2\": %3").arg(what, path, cause(failure, folder)),
                          errorNumber);
    };
    const QByteArray target = QFile::encodeName(path);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail(errno, QFileInfo(path).absolutePath());
    off_t at = 0;
    bool written = true;
    for (const QByteArrayView part : parts) {
        written = writeAll(fd, part, at);
        if (!written)
            break;
        at += off_t(part.size());
    }
    const int failure = errno;
    if (::close(fd) != 0 && written && errno != EINTR) {
        const int closing = errno;
        ::unlink(target.constData());
        fail(closing);
    }
    if (!written) {
        ::unlink(target.constData());
        fail(failure);
    }
}
