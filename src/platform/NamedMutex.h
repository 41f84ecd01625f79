#pragma once

#include <QString>

// An inter-process mutex: an exclusive lock on a file, which the kernel drops when the holder
// dies, so a crashed instance never blocks the next start.
class NamedMutex {
public:
    // The lock file is name inside folder.
    NamedMutex(const QString& folder, const QString& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Enters the mutex without waiting; true when this process now holds it.
    bool TryEnter();
    bool IsHeld() const { return mFd >= 0; }
    void Leave();
    QString Path() const { return mPath; }

private:
    QString mPath;
    int mFd = -1;
};
