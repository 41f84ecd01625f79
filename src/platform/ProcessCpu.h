#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The processor time another process of this user has used so far, to tell a process that works
// from one that waits or gets no processor at all (stopped, or starved on a busy machine).
class ProcessCpu {
public:
    // User and system time of process pid, in milliseconds; -1 when it cannot be read (gone, or a
    // system that does not say).
    static qint64 TimeMs(qint64 pid);
    // Whether process pid is stopped (a signal, a debugger) or gone: it runs nothing, however long
    // it is waited for. A process that waits or is starved is neither.
    static bool IsStoppedOrGone(qint64 pid);

private:
    // The fields of /proc/<pid>/stat after the command name, from the process state on.
    static QList<QByteArray> statFields(qint64 pid);
};
