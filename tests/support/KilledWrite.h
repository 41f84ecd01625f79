#pragma once

#include "platform/AtomicFile.h"

#include <sys/wait.h>
#include <unistd.h>

// Writes bytes to path in a child process that ends at the step, as a kill there would end the
// program; false when the child did not get there.
inline bool WriteKilledAt(const QString& path, const QByteArray& bytes, AtomicFile::Step step) {
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        AtomicFile::Write(path, bytes, nullptr, [step](AtomicFile::Step now) {
            if (now == step)
                _exit(0);
        });
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
