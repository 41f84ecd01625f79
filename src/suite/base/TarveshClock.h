#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// The monotonic microsecond clock and the one-shot deferred calls of the event loop, behind one
// interface so that timing-dependent controls can be driven by a clock that moves only when told.
class TarveshClock {
public:
    using CallId = quint64;

    virtual ~TarveshClock() = default;

    // Microseconds since an arbitrary fixed moment; only differences mean anything.
    virtual double Microseconds() = 0;
    // Runs call once, on the UI thread, after the given delay. The id cancels it.
    virtual CallId CallLater(int milliseconds, std::function<void()> call) = 0;
    // Cancels a pending call; an id that already ran or was cancelled is ignored.
    virtual void CancelCallLater(CallId id) = 0;

    // The system clock (monotonic counter and event-loop timers), shared by every control.
    static std::shared_ptr<TarveshClock> System();
};
