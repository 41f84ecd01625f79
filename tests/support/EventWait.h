#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

// Waits that block in the event loop until something happens. Qt's QTest::qWait and qWaitFor run
// the pending events and then sleep 10 ms, whatever arrives meanwhile; the web engine's browser
// side runs its tasks on this thread, so every step of a page load waited for the end of such a
// sleep, and a page took about three times as long to load, with the processor mostly idle.
namespace EventWait {

// Runs events until condition holds; false if it still does not after timeoutMs (5 s unless told,
// as qWaitFor). Objects deleted later go as they do in qWaitFor.
template <typename Condition>
[[nodiscard]] bool Until(Condition condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    // Wakes the loop now and then when nothing else does, for conditions no event announces.
    QTimer tick;
    tick.start(10);
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (condition())
            return true;
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace EventWait
