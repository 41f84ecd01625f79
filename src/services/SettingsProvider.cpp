/*
 * Mirrors one JSON file in memory and keeps the two in step through stamps of the file's state.
 * Lookup and setValue go through read, which reloads mContent only when the stamp differs from
 * mStamp; setValue then changes one member and has write replace the file. mUnreadable links the
 * two halves: read sets it when the content could not be taken in, and write then refuses to save.
 */
#include "services/SettingsProvider.h"
#include "platform/AtomicFile.h"

#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SettingsProvider::SettingsProvider(const QString& identifier) {
    const QString folder = QDir(KnownFolders::ApplicationData()).filePath(identifier);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw IOException(QStringLiteral("Cannot create the settings folder \"%1\"").arg(folder), 2);
    mPath = QDir(folder).filePath(QStringLiteral("settings.json"));
    read();
}

std::optional<SettingsProvider::Stamp> SettingsProvider::stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // A missing file, or a missing folder on its way, is a known state (exists is false).
        // Other errors give no stamp, which matches nothing, so read tries again each time.
        if (errno == ENOENT || errno == ENOTDIR)
            return Stamp{};
        return std::nullopt;
    }
    Stamp stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    // The change time also moves when a writer sets the modification time back, which the other
    // fields could miss.
    stamp.changed = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return stamp;
}

std::optional<QByteArray> SettingsProvider::readBytes() {
    // Not blocking on open: a named pipe with no writer would otherwise hold start-up for ever.
    const int fd = ::open(QFile::encodeName(mPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // Checked on the open descriptor, so the answer concerns the very file that is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    ++mFileReads;
    QByteArray bytes;
    // The spare byte lets the end be seen without growing: a file of 100 bytes gets room for 101,
    // and once 100 are in, the next read returns 0.
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype total = 0;
    // One byte more than the limit is asked for, so a file that grew meanwhile is still refused.
    while (total < bytes.size() && total <= MaxBytes) {
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        total += got;
        if (total == bytes.size() && total <= MaxBytes)
            bytes.resize(qMin<qsizetype>(bytes.size() * 2, MaxBytes + 1));
    }
    ::close(fd);
    if (total > MaxBytes)
        return std::nullopt;
    bytes.truncate(total);
    return bytes;
}

void SettingsProvider::read() {
    if (mPath.isEmpty())
        throw RuntimeException(QStringLiteral("Settings file inaccessible"), 0);

    const std::optional<Stamp> stamp = stampOf(mPath);
    if (stamp && mStamp && *stamp == *mStamp)
        return;
    // Taken before the bytes are read: if the file changes in between, the next stamp differs and
    // the file is read again.
    mStamp = stamp;

    mUnreadable = false;
    QByteArray text = "{}";
    if (!stamp || stamp->exists) {
        if (std::optional<QByteArray> bytes = readBytes())
            text = std::move(*bytes);
        else
            mUnreadable = true;
    }
    // An empty file counts as an empty object, so it can be written to, unlike a damaged one.
    if (text.trimmed().isEmpty())
        text = "{}";

    auto parsed = mUnreadable ? std::nullopt : Json::Parse(text);
    if (parsed && parsed->is_object()) {
        mContent = std::move(*parsed);
    } else {
        mUnreadable = true;
        mContent = Json::Value::object();
        qWarning().noquote() << "Settings file cannot be read; using defaults and leaving it unchanged:"
                             << mPath;
    }
}

QString SettingsProvider::Lookup(const QString& key, const QString& defaultValue) {
    read();
    auto it = mContent.find(Json::Std(key));
    if (it == mContent.end())
        return defaultValue;
    return Json::ToText(*it);
}

QString SettingsProvider::Value(const QString& key) const {
    auto it = mContent.find(Json::Std(key));
    if (it == mContent.end())
        throw KeyNotFoundException(QStringLiteral("Key not found: %1").arg(key), 0);
    return Json::ToText(*it);
}

void SettingsProvider::setValue(const QString& key, const QString& value) {
    // Takes in what others wrote since, because write replaces the file whole.
    read();
    mContent[Json::Std(key)] = Json::Std(value);
    write();
}

void SettingsProvider::write() {
    if (mUnreadable) {
        qWarning().noquote() << "Settings not saved: the existing file cannot be read and is kept as it is:"
                             << mPath;
        // The change lives nowhere but here: the next lookup reads the file again and loses it.
        mStamp.reset();
        return;
    }
    QString error;
    if (!AtomicFile::Write(mPath, Json::DumpUtf8(mContent, 2), &error)) {
        qWarning().noquote() << "Settings not saved:" << error;
        // mContent holds a change the file lacks; without a stamp the next read goes back to the
        // file.
        mStamp.reset();
        return;
    }
    // What is on disk now is what this store holds: no need to read it back.
    mStamp = stampOf(mPath);
}
