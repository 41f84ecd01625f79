#pragma once

// A tiny file system of its own at a folder, so that a test can fill it or have it read-only;
// nothing when this process may not mount (a test then skips what needs it).
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class TinyDisk {
public:
    enum class Mode { Writable, ReadOnly };

    explicit TinyDisk(const QString& folder, Mode mode = Mode::Writable) : mFolder(folder) {
        QDir().mkpath(folder);
        const unsigned long flags = mode == Mode::ReadOnly ? MS_RDONLY : 0;
        mMounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags, "size=64k") == 0;
    }
    ~TinyDisk() {
        if (mMounted)
            ::umount2(QFile::encodeName(mFolder).constData(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool Mounted() const { return mMounted; }

    // Fills the disk to its last byte with the file name; false when it could not be filled.
    bool Fill(const QString& name) const {
        const QByteArray path = QFile::encodeName(QDir(mFolder).filePath(name));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(512, 'f');
        bool full = false;
        for (;;) {
            if (::write(fd, block.constData(), size_t(block.size())) < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        // The last bytes a block did not fit.
        while (full && ::write(fd, "f", 1) == 1) {
        }
        ::close(fd);
        return full;
    }

private:
    QString mFolder;
    bool mMounted = false;
};
