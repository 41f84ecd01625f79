/*
 * Keeps at most one delayed call on the clock, re-armed by completed documents and by input while
 * it waits, and emits Due when it fires.
 */
#include "application/EditorPageAhead.h"

#include <cmath>
#include <utility>

EditorPageAhead::EditorPageAhead(std::shared_ptr<TarveshClock> clock, QObject* parent)
    : QObject(parent), mClock(std::move(clock)) {}

EditorPageAhead::~EditorPageAhead() {
    // The waiting call captures this, so it must not outlive the object.
    if (mPending)
        mClock->CancelCallLater(mPending);
}

void EditorPageAhead::DocumentComplete() {
    int wait = 0;
    if (mLastInputUs) {
        // Input 100 ms ago leaves 300 - 100 = 200 ms.
        const double left = InputQuietMs - (mClock->Microseconds() - *mLastInputUs) / 1000.0;
        wait = left > 0 ? int(std::ceil(left)) : 0;
    }
    arm(wait);
}

void EditorPageAhead::InputNoted() {
    mLastInputUs = mClock->Microseconds();
    if (mPending)
        arm(InputQuietMs);
}

void EditorPageAhead::arm(int milliseconds) {
    if (mPending)
        mClock->CancelCallLater(mPending);
    mPending = mClock->CallLater(milliseconds, [this] {
        mPending = 0;
        emit Due();
    });
}
