#pragma once

#include <QtGlobal>

// The processor time another process of this user has used so far, to tell a process that works
// from one that waits or gets no processor at all (stopped, or starved on a busy machine).
class ProcessCpu {
public:
    // User and system time of process pid, in milliseconds; -1 when it cannot be read (gone, or a
    // system that does not say).
    static qint64 TimeMs(qint64 pid);
};
