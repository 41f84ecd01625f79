#include "platform/AtomicFile.h"

#include "platform/LargeBuffer.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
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
    case ENOENT:
        // A folder of the system's own (/proc) is there and still takes no file.
        if (folder.isEmpty())
            break;
        return QFileInfo(folder).isDir() ? QStringLiteral("the folder \"%1\" takes no new files").arg(folder)
                                         : QStringLiteral("the folder \"%1\" does not exist").arg(folder);
    case ENOTDIR:
        if (folder.isEmpty())
            break;
        return QStringLiteral("\"%1\" is not a folder").arg(folder);
    default:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(error));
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
// Beside each kept copy, the record of the file it was written for (CopyRecord).
constexpr char RecordEnd[] = ".info";
static_assert(sizeof(RecordEnd) == sizeof(CopyEnd), "the stem leaves room for the longest end");
// A name must fit the file systems' limit of 255 bytes: of a longer file name only the start is
// used. Two files whose long names start alike then share their stem: whose a kept copy is, only
// its record tells.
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

// A file of the program's own opened to read, when it is a regular file of this user (never
// through a symbolic link); -1 otherwise. st, when given, is told what the file is.
int openOwn(const QByteArray& path, struct stat* st = nullptr) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat own {};
    if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    if (st)
        *st = own;
    return fd;
}

// Removes a file of the program's own that no writer holds (a writer keeps its temporary, copy and
// record locked while it writes), when it is this user's: a temporary that a writer cut short left
// behind, or a kept copy that is done with.
void removeOwn(const QByteArray& path) {
    const int fd = openOwn(path);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.constData());
    ::close(fd);
}

// The record that goes with a kept copy.
QByteArray recordOf(const QByteArray& copy) {
    return copy.chopped(sizeof(CopyEnd) - 1) + RecordEnd;
}

// The whole of an open file from its start; nothing when it cannot be read.
std::optional<QByteArray> readAll(int fd) {
    QFile file;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    QByteArray bytes = LargeBuffer::ReadAll(file);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// What the record beside a kept copy says of the file the copy was written for: its full name in
// the folder (the copy's own name may hold only its start), which file it was (device and inode:
// a file replaced since is another one), and the text it held before the write began, when the
// file could be read. Text: a first line that names the form, "key value" lines (the name in hex,
// as a name may be any bytes), an empty line, then the old text.
struct CopyRecord {
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
    bool oldKnown = false;
    QByteArray oldText;
};
constexpr char RecordForm[] = "quendrel kept copy 1\n";
// The length of the old text is written once it has been read, in a field of fixed width.
constexpr int LengthWidth = 20;

QByteArray recordHead(const QByteArray& name, const struct stat& file, std::optional<qint64> oldLength) {
    return RecordForm + QByteArray("name ") + name.toHex() + "\nfile " + QByteArray::number(quint64(file.st_dev)) +
           ' ' + QByteArray::number(quint64(file.st_ino)) + "\nold " +
           (oldLength ? QByteArray::number(*oldLength).rightJustified(LengthWidth, '0') : QByteArray("unknown")) +
           "\n\n";
}

bool isHex(QByteArrayView text) {
    return !text.isEmpty() && text.size() % 2 == 0 &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A record read back; nothing when it is not one whole (a line missing, a number that is not one,
// an old text of another length than it says).
std::optional<CopyRecord> parseRecord(const QByteArray& bytes) {
    const QByteArrayView form(RecordForm);
    if (!bytes.startsWith(form))
        return std::nullopt;
    CopyRecord record;
    bool named = false;
    bool identified = false;
    std::optional<qint64> oldLength;
    bool oldUnknown = false;
    qsizetype at = form.size();
    while (true) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return std::nullopt;
        const QByteArray line = bytes.mid(at, end - at);
        at = end + 1;
        if (line.isEmpty())
            break;
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        bool ok = true;
        if (key == "name") {
            named = isHex(value);
            record.name = QByteArray::fromHex(value);
        } else if (key == "file") {
            const QList<QByteArray> parts = value.split(' ');
            bool deviceOk = false;
            bool inodeOk = false;
            if (parts.size() == 2) {
                record.device = dev_t(parts[0].toULongLong(&deviceOk));
                record.inode = ino_t(parts[1].toULongLong(&inodeOk));
            }
            identified = deviceOk && inodeOk;
        } else if (key == "old") {
            oldUnknown = value == "unknown";
            if (!oldUnknown) {
                const qint64 length = value.toLongLong(&ok);
                if (ok && length >= 0)
                    oldLength = length;
            }
        }
        // Other keys are of a later form of the record and tell nothing needed here.
    }
    if (!named || !identified || (!oldLength && !oldUnknown))
        return std::nullopt;
    const qsizetype rest = bytes.size() - at;
    if (oldUnknown ? rest != 0 : rest != *oldLength)
        return std::nullopt;
    record.oldKnown = !oldUnknown;
    if (record.oldKnown)
        record.oldText = bytes.sliced(at);
    return record;
}

// The record of a kept copy, when it is this user's and whole.
std::optional<CopyRecord> readRecord(const QByteArray& copy) {
    const int fd = openOwn(recordOf(copy));
    if (fd < 0)
        return std::nullopt;
    const std::optional<QByteArray> bytes = readAll(fd);
    ::close(fd);
    return bytes ? parseRecord(*bytes) : std::nullopt;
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

// Removes the records whose copies are not there, of name or of any file when name is empty: a
// writer stopped before its copy was kept (the file was not written yet). A writer that is still
// writing holds its record.
void removeRecordsWithoutCopies(const QByteArray& folder, const QByteArray& name) {
    for (const QByteArray& entry : hiddenEntries(folder)) {
        const QByteArray owner = ownedFor(entry, RecordEnd);
        if (owner.isEmpty() || (!name.isEmpty() && owner != stem(name)))
            continue;
        const QByteArray record = folder + '/' + entry;
        struct stat st {};
        if (::lstat((record.chopped(sizeof(RecordEnd) - 1) + CopyEnd).constData(), &st) != 0 && errno == ENOENT)
            removeOwn(record);
    }
}

// A kept copy removed with its record: the copy first, so that a stop between the two leaves a
// record without a copy, which the next write or sweep removes, never a copy without a record.
void removeKept(const QByteArray& copy) {
    removeOwn(copy);
    struct stat st {};
    if (::lstat(copy.constData(), &st) != 0 && errno == ENOENT)
        removeOwn(recordOf(copy));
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

// The copies kept for the target, newest first: the copies are checked as the clean-up checks what
// it removes (this user's, held by no writer), and each must have a record of this user's that
// names the target by its full name. The stem in a copy's name only narrows the search: two files
// whose long names start alike share it.
QList<QByteArray> keptCopiesOf(const Target& target) {
    const QByteArray own = stem(target.name);
    QList<std::pair<qint64, QByteArray>> copies;
    for (const QByteArray& entry : hiddenEntries(target.folder)) {
        if (ownedFor(entry, CopyEnd) != own)
            continue;
        const QByteArray copy = target.folder + '/' + entry;
        struct stat st {};
        const int fd = openOwn(copy, &st);
        if (fd < 0)
            continue;
        // A writer keeps its copy locked until it is done: a copy it still holds is being written.
        const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        ::close(fd);
        if (held)
            continue;
        const std::optional<CopyRecord> record = readRecord(copy);
        if (record && record->name == target.name)
            copies.append({qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, copy});
    }
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QByteArray> paths;
    for (const auto& copy : copies)
        paths << copy.second;
    return paths;
}

// A written file holds the newest text the user saved: the copies kept by earlier writes of it (cut
// short, or failed) are behind it.
bool dropCopiesOnceWritten(const Target& target, bool written) {
    if (written)
        for (const QByteArray& copy : keptCopiesOf(target))
            removeKept(copy);
    return written;
}

// Makes the record of the copy with suffix beside target, locked for as long as the write runs (a
// sweep takes a record without its copy for one that a writer stopped before its copy was kept),
// holding what fd, the file, holds now when it can be read, and synced.
bool writeRecord(const Target& target, const QByteArray& suffix, int fd, const struct stat& file,
                 bool readable, Temporary& record, QString* error) {
    record.path = ownPath(target.folder, target.name, suffix, RecordEnd);
    record.suffix = suffix;
    const auto fail = [&](int failure) {
        *error = cause(failure, QFile::decodeName(target.folder));
        if (record.fd >= 0) {
            ::unlink(record.path.constData());
            ::close(record.fd);
            record.fd = -1;
        }
        return false;
    };
    // A sweep that came between the making and the lock took the record: it is made again.
    for (int attempt = 0; attempt < 100 && record.fd < 0; ++attempt) {
        record.fd = ::open(record.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (record.fd < 0)
            return fail(errno);
        while (::flock(record.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat st {};
        if (::fstat(record.fd, &st) != 0 || st.st_nlink == 0) {
            ::close(record.fd);
            record.fd = -1;
        }
    }
    if (record.fd < 0)
        return fail(EEXIST);

    // The old text goes after the head, whose length field is written once the text is read.
    std::optional<qint64> oldLength;
    const qint64 headLength = recordHead(target.name, file, qint64(0)).size();
    if (readable) {
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        qint64 length = 0;
        while (true) {
            const ssize_t got = ::pread(fd, chunk.data(), size_t(chunk.size()), off_t(length));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail(errno);
            if (got == 0)
                break;
            if (!writeAll(record.fd, QByteArrayView(chunk).first(got), off_t(headLength + length)))
                return fail(errno);
            length += got;
        }
        oldLength = length;
    }
    if (!writeAll(record.fd, recordHead(target.name, file, oldLength), 0) || ::fsync(record.fd) != 0)
        return fail(errno);
    return true;
}

bool writeInPlace(const Target& target, const QByteArray& bytes, QString* error,
                  const AtomicFile::StepHook& step) {
    // The copy stays private: it may be kept for the user.
    Temporary temp;
    if (!writeTemporary(target.folder, target.name, bytes, Lend::Private, nullptr, temp, error, step))
        return false;
    Temporary record;
    const auto dropTemporaries = [&] {
        ::unlink(temp.path.constData());
        ::close(temp.fd);
        if (record.fd >= 0) {
            ::unlink(record.path.constData());
            ::close(record.fd);
        }
    };

    // Opened to be read as well, for the record of its old text; a file this user may write but not
    // read is written all the same, its record saying that its old text is not known.
    bool readable = true;
    int fd = ::open(target.path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = ::open(target.path.constData(), O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        *error = cause(errno);
        dropTemporaries();
        return false;
    }
    struct stat existing {};
    if (::fstat(fd, &existing) != 0) {
        *error = cause(errno);
        ::close(fd);
        dropTemporaries();
        return false;
    }
    if (!writeRecord(target, temp.suffix, fd, existing, readable, record, error)) {
        ::close(fd);
        dropTemporaries();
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
        dropTemporaries();
        return false;
    }
    // The copy is whole and on disk under a name that says so, with its record, before the file's
    // first byte changes: whatever stops the write from here on, the next open of the file finds it.
    // The writer holds both until it is done, so no one takes them for left behind meanwhile.
    const QByteArray copy = ownPath(target.folder, target.name, temp.suffix, CopyEnd);
    if (::rename(temp.path.constData(), copy.constData()) != 0) {
        *error = cause(errno, QFile::decodeName(target.folder));
        ::close(fd);
        dropTemporaries();
        return false;
    }
    syncFolder(target.folder);
    tell(step, Step::CopyKept);

    // A failure leaves the copy and its record for the next open to offer back.
    const auto keptIn = [&](int failure, const char* how) {
        *error = QStringLiteral("%1; the file %2. Its new text is kept in \"%3\"")
                     .arg(cause(failure), QLatin1String(how), QFile::decodeName(copy));
        ::close(temp.fd);
        ::close(record.fd);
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
    // Done with while still held: the copy first, as removeKept does.
    ::unlink(copy.constData());
    ::unlink(record.path.constData());
    ::close(temp.fd);
    ::close(record.fd);
    return true;
}

// Whether a write of saved over old, stopped anywhere, could have left the file holding now: its
// length is the old one, the saved one, or one the write reached while lengthening the file, and
// each byte is the saved text's or the old text's at that place. (A system that went down may have
// kept the blocks of the write in any order, so the bytes are not asked to be a start of the saved
// text followed by the rest of the old one.) Writing the saved text into such a file loses only
// bytes the user had already replaced; any other byte is someone else's.
bool leftByTheWrite(QByteArrayView now, QByteArrayView old, QByteArrayView saved) {
    const qsizetype length = now.size();
    if (length != saved.size() && (length < old.size() || length > std::max(old.size(), saved.size())))
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        const char byte = now[i];
        if (!(i < saved.size() && byte == saved[i]) && !(i < old.size() && byte == old[i]))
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
    removeRecordsWithoutCopies(target.folder, target.name);

    struct stat existing {};
    if (::stat(target.path.constData(), &existing) != 0) {
        if (errno != ENOENT) {
            reason = cause(errno, QFile::decodeName(target.folder));
            return false;
        }
        return dropCopiesOnceWritten(target, replace(target, bytes, nullptr, &reason, step));
    }
    if (S_ISDIR(existing.st_mode)) {
        reason = QStringLiteral("\"%1\" is a folder").arg(QFile::decodeName(target.path));
        return false;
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
    const bool written = existing.st_nlink > 1 ? writeInPlace(target, bytes, &reason, step)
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
    QStringList paths;
    for (const QByteArray& copy : keptCopiesOf(resolve(path)))
        paths << QFile::decodeName(copy);
    return paths;
}

bool AtomicFile::ChangedSinceKept(const QString& path, const QString& copy) {
    if (path.isEmpty())
        return true;
    const Target target = resolve(path);
    const QByteArray copyPath = QFile::encodeName(copy);
    const std::optional<CopyRecord> record = readRecord(copyPath);
    if (!record || record->name != target.name)
        return true;
    std::optional<QByteArray> saved;
    if (const int fd = openOwn(copyPath); fd >= 0) {
        saved = readAll(fd);
        ::close(fd);
    }
    const int fd = ::open(target.path.constData(), O_RDONLY | O_CLOEXEC);
    if (!saved || fd < 0) {
        if (fd >= 0)
            ::close(fd);
        return true;
    }
    struct stat st {};
    const bool same = ::fstat(fd, &st) == 0 && st.st_dev == record->device && st.st_ino == record->inode;
    const std::optional<QByteArray> now = same ? readAll(fd) : std::nullopt;
    ::close(fd);
    if (!now)
        return true;
    // Without the old text only the saved one is known: any other byte may be someone else's.
    return record->oldKnown ? !leftByTheWrite(*now, record->oldText, *saved) : *now != *saved;
}

void AtomicFile::RemoveKeptCopy(const QString& copy) {
    const QByteArray path = QFile::encodeName(copy);
    const qsizetype slash = path.lastIndexOf('/');
    if (!ownedFor(path.mid(slash + 1), CopyEnd).isEmpty())
        removeKept(path);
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
            removeRecordsWithoutCopies(target.folder, {});
        }
        if (!KeptCopies(path).isEmpty())
            withCopies << path;
    }
    return withCopies;
}
