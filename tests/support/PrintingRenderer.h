#pragma once

#include "EventWait.h"
#include "platform/ProcessCpu.h"
#include "suite/web/WebPageHost.h"

#include <QPointer>
#include <csignal>

// Ends the renderer of a page that lays itself out for a print, at one of two moments: as the print
// is asked for (workMs 0), before the engine has passed it to the renderer; or once the renderer has
// worked workMs on it. The engine itself cannot survive an end between its request and the
// renderer's taking it up, so "as asked for" that has already passed that moment is taken as
// "worked on it" instead, and the work is counted from the engine's request on, not from the print's
// start: a renderer still busy making the page would use the time up before the print reached it.
// Gives the pid ended, or 0 when the page did not get there within timeoutMs.
inline qint64 EndRendererWhilePrinting(WebPageHost* host, qint64 workMs, qint64 notPid, int timeoutMs) {
    const QPointer<WebPageHost> page(host);
    qint64 pid = 0;
    const auto printing = [&] {
        if (!page)
            return false;
        pid = page->renderProcessPid();
        return page->pendingPrints() > 0 && pid > 0 && pid != notPid;
    };
    if (!printing() && !EventWait::Until(printing, timeoutMs))
        return 0;
    if (workMs > 0 || page->printsInEngine() > 0) {
        const qint64 printPid = pid;
        if (!EventWait::Until([&] { return !page || page->printsInEngine() > 0 || page->renderProcessPid() != printPid; },
                              timeoutMs) ||
            !page || page->renderProcessPid() != printPid)
            return 0;
        const qint64 cpu = ProcessCpu::TimeMs(pid);
        const qint64 work = workMs > 0 ? workMs : 300;
        if (!EventWait::Until([&] { return ProcessCpu::TimeMs(pid) - cpu >= work; }, timeoutMs))
            return 0;
    }
    return ::kill(pid_t(pid), SIGKILL) == 0 ? pid : 0;
}
