#include "platform/AtomicFile.h"

#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Step = AtomicFile::Step;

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

void tell(const AtomicFile::StepHook& step, Step moment) {
    if (step)
        step(moment);
}

// Writes bytes from the start of the file; a step hook is told when half of them are written.
bool writeFromStart(int fd, QByteArrayView bytes, const AtomicFile::StepHook& step, Step half) {
    if (!step)
        return writeAll(fd, bytes, 0);
    const qsizetype first = bytes.size() / 2;
    if (!writeAll(fd, bytes.first(first), 0))
        return false;
    step(half);
    return writeAll(fd, bytes.sliced(first), off_t(first));
}

// The program's own names beside a file: "." + the file's name + OwnTag + SuffixLength letters and
// digits (a random 64-bit number in base 36) + the end that tells a temporary from a kept copy.
constexpr char OwnTag[] = ".quendrel-";
constexpr qsizetype TagLength = sizeof(OwnTag) - 1;
constexpr qsizetype SuffixLength = 13;
constexpr char TemporaryEnd[] = ".tmp";
constexpr char CopyEnd[] = ".copy";
// A name must fit the file systems' limit of 255 bytes: of a longer file name only the start is
// used (two files whose long names start alike then share their leftovers).
constexpr qsizetype StemLength = 255 - 1 - TagLength - SuffixLength - (sizeof(CopyEnd) - 1);

QByteArray stem(const QByteArray& name) {
    return name.left(StemLength);
}

QByteArray ownPath(const QByteArray& folder, const QByteArray& name, const QByteArray& suffix,
                   const char* end) {
    return folder + "/." + stem(name) + OwnTag + suffix + end;
}

// The stem of the file that entry, a temporary or kept copy of the program's own ending in end,
// was written for; empty for any other name.
QByteArray ownedFor(const QByteArray& entry, const char* end) {
    const QByteArrayView ending(end);
    if (entry.size() <= 1 + TagLength + SuffixLength + ending.size() || !entry.startsWith('.') ||
        !entry.endsWith(ending))
        return {};
    const qsizetype suffixAt = entry.size() - ending.size() - SuffixLength;
    if (QByteArrayView(entry).sliced(suffixAt - TagLength, TagLength) != QByteArrayView(OwnTag))
        return {};
    for (qsizetype i = suffixAt; i < suffixAt + SuffixLength; ++i) {
        const char c = entry.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return {};
    }
    return entry.mid(1, suffixAt - TagLength - 1);
}

// The hidden names of a folder (only those can be the program's own); none when it cannot be read.
QList<QByteArray> hiddenEntries(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] == '.')
                names.append(QByteArray(entry->d_name));
        ::closedir(dir);
    }
    return names;
}

// Removes a file of the program's own that no writer holds (a writer keeps its temporary locked
// while it writes), when it is this user's: a temporary that a writer cut short left behind, or a
// kept copy that is done with.
void removeOwn(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.constData());
    ::close(fd);
}

// Removes the files of the program's own in folder ending in end: those written for name, or for
// any file when name is empty.
void removeOwn(const QByteArray& folder, const QByteArray& name, const char* end) {
    for (const QByteArray& entry : hiddenEntries(folder)) {
        const QByteArray owner = ownedFor(entry, end);
        if (!owner.isEmpty() && (name.isEmpty() || owner == stem(name)))
            removeOwn(folder + '/' + entry);
    }
}

// The file a path names, as a write reaches it: a symbolic link stays a link, and the file it
// names is the one written.
struct Target {
    QByteArray path;
    QByteArray folder;
    QByteArray name;
};

Target resolve(const QString& path) {
    QString resolved = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(resolved).isSymLink()) {
        const QString canonical = QFileInfo(resolved).canonicalFilePath();
        if (!canonical.isEmpty())
            resolved = canonical;
    }
    Target target;
    target.path = QFile::encodeName(resolved);
    const qsizetype slash = target.path.lastIndexOf('/');
    target.folder = slash > 0 ? target.path.left(slash) : QByteArray("/");
    target.name = target.path.mid(slash + 1);
    return target;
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

// A new file beside target, open for writing and locked, readable by its owner only until its mode
// is set.
struct Temporary {
    QByteArray path;
    QByteArray suffix;
    int fd = -1;
};

Temporary createBeside(const QByteArray& folder, const QByteArray& name) {
    Temporary temp;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // From the system's generator: a process forked from this one (or made from the same image)
        // does not draw the same names, and a kept copy is never replaced by another's.
        temp.suffix = QByteArray::number(QRandomGenerator::system()->generate64(), 36)
                          .rightJustified(SuffixLength, '0');
        temp.path = ownPath(folder, name, temp.suffix, TemporaryEnd);
        temp.fd = ::open(temp.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (temp.fd < 0) {
            if (errno != EEXIST)
                return temp;
            continue;
        }
        // A sweep that came between the making and the lock has taken the name: a new one is made.
        // Where the file system has no locks, the write goes on without one.
        while (::flock(temp.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat st {};
        if (::fstat(temp.fd, &st) == 0 && st.st_nlink > 0)
            return temp;
        ::close(temp.fd);
        temp.fd = -1;
    }
    errno = EEXIST;
    return temp;
}

// Writes bytes whole into a new temporary file beside the target and syncs it.
// existing, when given, lends the file its owner, group and mode before any byte is written; a new
// file gets the default mode, a private copy keeps the owner-only mode it was made with.
enum class Lend { Existing, NewFile, Private };

bool writeTemporary(const QByteArray& folder, const QByteArray& name, const QByteArray& bytes, Lend lend,
                    const struct stat* existing, Temporary& temp, QString* error,
                    const AtomicFile::StepHook& step) {
    temp = createBeside(folder, name);
    if (temp.fd < 0) {
        *error = cause(errno, QFile::decodeName(folder));
        return false;
    }
    tell(step, Step::TemporaryMade);
    if (lend == Lend::Existing && existing) {
        // Owner and group first: changing them may clear set-id bits, which the mode then restores.
        // Where the system refuses the owner (not root), the group alone may still be kept.
        if (::fchown(temp.fd, existing->st_uid, existing->st_gid) != 0)
            (void)::fchown(temp.fd, uid_t(-1), existing->st_gid);
        (void)::fchmod(temp.fd, existing->st_mode & 07777);
    } else if (lend == Lend::NewFile) {
        (void)::fchmod(temp.fd, newFileMode());
    }
    if (!writeFromStart(temp.fd, bytes, step, Step::TemporaryHalfWritten) || ::fsync(temp.fd) != 0) {
        *error = cause(errno);
        ::unlink(temp.path.constData());
        ::close(temp.fd);
        temp.fd = -1;
        return false;
    }
    tell(step, Step::TemporaryWritten);
    return true;
}

bool replace(const Target& target, const QByteArray& bytes, const struct stat* existing, QString* error,
             const AtomicFile::StepHook& step) {
    Temporary temp;
    if (!writeTemporary(target.folder, target.name, bytes, existing ? Lend::Existing : Lend::NewFile,
                        existing, temp, error, step))
        return false;
    // Renamed while still held, so that no sweep takes it for left behind; its bytes are synced, so
    // closing it has nothing left to report.
    if (::rename(temp.path.constData(), target.path.constData()) != 0) {
        *error = cause(errno, QFile::decodeName(target.folder));
        ::unlink(temp.path.constData());
        ::close(temp.fd);
        return false;
    }
    tell(step, Step::Replaced);
    ::close(temp.fd);
    syncFolder(target.folder);
    return true;
}

// A written file holds the newest text the user saved: the copies kept by earlier writes of it (cut
// short, or failed) are behind it.
bool dropCopiesOnceWritten(const Target& target, bool written) {
    if (written)
        removeOwn(target.folder, target.name, CopyEnd);
    return written;
}

bool writeInPlace(const Target& target, const QByteArray& bytes, const struct stat& existing, QString* error,
                  const AtomicFile::StepHook& step) {
    // The copy stays private: it may be kept for the user.
    Temporary temp;
    if (!writeTemporary(target.folder, target.name, bytes, Lend::Private, nullptr, temp, error, step))
        return false;
    const auto dropTemporary = [&] {
        ::unlink(temp.path.constData());
        ::close(temp.fd);
    };

    const int fd = ::open(target.path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = cause(errno);
        dropTemporary();
        return false;
    }
    // Room for a longer text is taken before any byte of the file changes, so running out of space
    // leaves the old text whole. The file keeps its length until its text is in it: never the old
    // text padded out. A file system that cannot take room ahead finds a full disk while writing,
    // with the copy kept.
    if (off_t(bytes.size()) > existing.st_size &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        const int failure = errno;
        // What was taken beyond the end is given back; the length stays.
        struct stat now {};
        if (::fstat(fd, &now) == 0)
            (void)::ftruncate(fd, now.st_size);
        ::close(fd);
        *error = cause(failure);
        dropTemporary();
        return false;
    }
    // The copy is whole and on disk under a name that says so before the file's first byte changes:
    // whatever stops the write from here on, the next open of the file finds it.
    const QByteArray copy = ownPath(target.folder, target.name, temp.suffix, CopyEnd);
    if (::rename(temp.path.constData(), copy.constData()) != 0) {
        *error = cause(errno, QFile::decodeName(target.folder));
        ::close(fd);
        dropTemporary();
        return false;
    }
    ::close(temp.fd);
    syncFolder(target.folder);
    tell(step, Step::CopyKept);

    const auto keptIn = [&](int failure, const char* how) {
        *error = QStringLiteral("%1; the file %2. Its new text is kept in \"%3\"")
                     .arg(cause(failure), QLatin1String(how), QFile::decodeName(copy));
    };
    if (!writeFromStart(fd, bytes, step, Step::FileHalfWritten)) {
        keptIn(errno, "was only partly written");
        ::close(fd);
        return false;
    }
    tell(step, Step::FileWritten);
    if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0) {
        keptIn(errno, "was only partly written");
        ::close(fd);
        return false;
    }
    tell(step, Step::LengthSet);
    if (::close(fd) != 0) {
        keptIn(errno, "may be only partly written");
        return false;
    }
    return true;
}

} // namespace

bool AtomicFile::Write(const QString& path, const QByteArray& bytes, QString* error, const StepHook& step) {
    QString ignored;
    QString& reason = error ? *error : ignored;
    if (path.isEmpty()) {
        reason = QStringLiteral("no file name");
        return false;
    }
    const Target target = resolve(path);
    removeOwn(target.folder, target.name, TemporaryEnd);

    struct stat existing {};
    if (::stat(target.path.constData(), &existing) != 0) {
        if (errno != ENOENT) {
            reason = cause(errno, QFile::decodeName(target.folder));
            return false;
        }
        return dropCopiesOnceWritten(target, replace(target, bytes, nullptr, &reason, step));
    }
    if (!S_ISREG(existing.st_mode)) {
        reason = QStringLiteral("it is not a regular file");
        return false;
    }
    // A file that may not be written is not replaced behind its owner's back.
    if (::access(target.path.constData(), W_OK) != 0) {
        const int failure = errno;
        reason = failure == EACCES ? QStringLiteral("permission denied: the file is read-only") : cause(failure);
        return false;
    }
    const bool written = existing.st_nlink > 1 ? writeInPlace(target, bytes, existing, &reason, step)
                                               : replace(target, bytes, &existing, &reason, step);
    return dropCopiesOnceWritten(target, written);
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

QStringList AtomicFile::KeptCopies(const QString& path) {
    if (path.isEmpty())
        return {};
    const Target target = resolve(path);
    const QByteArray own = stem(target.name);
    QList<std::pair<qint64, QByteArray>> copies;
    for (const QByteArray& entry : hiddenEntries(target.folder)) {
        if (ownedFor(entry, CopyEnd) != own)
            continue;
        const QByteArray copy = target.folder + '/' + entry;
        struct stat st {};
        if (::lstat(copy.constData(), &st) == 0 && S_ISREG(st.st_mode))
            copies.append({qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, copy});
    }
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList paths;
    for (const auto& copy : copies)
        paths << QFile::decodeName(copy.second);
    return paths;
}

QStringList AtomicFile::SweepLeftovers(const QStringList& paths) {
    QList<QByteArray> swept;
    QStringList withCopies;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const Target target = resolve(path);
        if (!swept.contains(target.folder)) {
            swept.append(target.folder);
            removeOwn(target.folder, {}, TemporaryEnd);
        }
        if (!KeptCopies(path).isEmpty())
            withCopies << path;
    }
    return withCopies;
}
