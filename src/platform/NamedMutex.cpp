/*
 * Holds an exclusive flock on a file: TryEnter keeps the locked descriptor in mFd, where -1 means
 * not held, until Leave or destruction.
 */
#include "platform/NamedMutex.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

NamedMutex::NamedMutex(const QString& folder, const QString& name) : mPath(QDir(folder).filePath(name)) {}

NamedMutex::~NamedMutex() {
    Leave();
}

bool NamedMutex::TryEnter() {
    if (mFd >= 0)
        return true;
    const int fd =
        ::open(QFile::encodeName(mPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

// Does nothing when not held; the lock file itself stays on disk.
void NamedMutex::Leave() {
    if (mFd >= 0) {
        ::flock(mFd, LOCK_UN);
        ::close(mFd);
        mFd = -1;
    }
}
