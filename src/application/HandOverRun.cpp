/*
 * Times each hand-over against the one before; a short gap makes page loads wait, counted from the
 * latest hand-over.
 */
#include "application/HandOverRun.h"

#include <cmath>
#include <utility>

HandOverRun::HandOverRun(std::shared_ptr<TarveshClock> clock) : mClock(std::move(clock)) {}

void HandOverRun::Noted() {
    const double now = mClock->Microseconds();
    mInRun = mLastUs && now - *mLastUs < RunGapMs * 1000.0;
    mLastUs = now;
}

int HandOverRun::FirstLoadDelayMs() const {
    if (!mInRun)
        return 0;
    // 40 ms after it, 150 - 40 = 110 ms remain.
    const double left = RunGapMs - (mClock->Microseconds() - *mLastUs) / 1000.0;
    return left > 0 ? int(std::ceil(left)) : 0;
}
