#pragma once

#include "suite/base/TarveshClock.h"

#include <map>

// A clock that moves only when Advance is called; due deferred calls run inside Advance, in the
// order of their due times. Lets gesture and animation timing be replayed exactly.
class TarveshManualClock : public TarveshClock {
public:
    double Microseconds() override { return mNow; }
    CallId CallLater(int milliseconds, std::function<void()> call) override;
    void CancelCallLater(CallId id) override;

    // Moves the clock forward and runs the calls that fall due on the way.
    void Advance(double milliseconds);
    // Calls waiting to run.
    int PendingCalls() const { return int(mCalls.size()); }

private:
    struct Pending {
        double due;
        std::function<void()> call;
    };
    double mNow = 1'000'000.0;
    CallId mNextId = 1;
    std::map<CallId, Pending> mCalls;
};
