/*
 * Keeps simulated time in microseconds and pending calls by id; Advance steps from one due time to
 * the next, so a call that reads the clock sees its own due time.
 */
#include "suite/base/TarveshManualClock.h"

TarveshClock::CallId TarveshManualClock::CallLater(int milliseconds, std::function<void()> call) {
    const CallId id = mNextId++;
    mCalls.emplace(id, Pending{mNow + double(milliseconds) * 1000.0, std::move(call)});
    return id;
}

void TarveshManualClock::CancelCallLater(CallId id) {
    mCalls.erase(id);
}

void TarveshManualClock::Advance(double milliseconds) {
    const double target = mNow + milliseconds * 1000.0;
    for (;;) {
        // The earliest due call at or before the target; ties run in scheduling order.
        auto next = mCalls.end();
        for (auto it = mCalls.begin(); it != mCalls.end(); ++it)
            if (it->second.due <= target && (next == mCalls.end() || it->second.due < next->second.due))
                next = it;
        if (next == mCalls.end())
            break;
        mNow = next->second.due;
        std::function<void()> call = std::move(next->second.call);
        mCalls.erase(next);
        // The call may schedule more work for the same Advance. From 1,000,000, a 1000 ms call
        // runs at 2,000,000 during Advance(1500), and a 500 ms call it schedules still runs, at
        // 2,500,000.
        call();
    }
    mNow = target;
}
