#pragma once

#include "EventWait.h"

#include "platform/ProcessCpu.h"
#include "suite/web/WebPageHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <functional>

// Waits for what a page's renderer works towards (a page loaded, laid out, printed): on a busy
// machine that takes as long as it takes, and nothing shows meanwhile. The wait goes on while the
// renderer or this process (the engine's browser side runs here) goes on using the processor, and
// gives up once both have done next to nothing for a while with the condition still false.
namespace RendererWork {

inline bool Until(const std::function<bool()>& condition, const std::function<qint64()>& rendererPid) {
    const auto used = [&rendererPid] {
        return std::max<qint64>(ProcessCpu::TimeMs(rendererPid()), 0) +
               std::max<qint64>(ProcessCpu::TimeMs(QCoreApplication::applicationPid()), 0);
    };
    qint64 before = used();
    for (;;) {
        if (EventWait::Until(condition, 30000))
            return true;
        const qint64 now = used();
        if (now - before < 500)
            return condition();
        before = now;
    }
}

inline bool Until(const std::function<bool()>& condition, const QPointer<WebPageHost>& page) {
    return Until(condition, [page] { return page ? page->renderProcessPid() : qint64(-1); });
}

} // namespace RendererWork
