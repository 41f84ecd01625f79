/*
 * Waits for start-up to settle and then emits Settled. StartedUp and DocumentRendered each arm a
 * bound through arm, and settle runs when that bound fires or DocumentComplete comes first. One
 * pending call exists at a time, and mSettled makes later calls do nothing.
 */
#include "application/StartUpSettling.h"

StartUpSettling::StartUpSettling(int noDocumentMs, std::shared_ptr<TarveshClock> clock, QObject* parent)
    : QObject(parent), mNoDocumentMs(noDocumentMs), mClock(std::move(clock)) {}

StartUpSettling::~StartUpSettling() {
    if (mPending)
        mClock->CancelCallLater(mPending);
}

void StartUpSettling::StartedUp(bool hasDocument) {
    // A document that rendered already (start-up done late on a busy machine) keeps its own bound.
    if (mSettled || mRendered)
        return;
    arm(hasDocument ? RenderFallbackMs : mNoDocumentMs);
}

void StartUpSettling::DocumentRendered() {
    if (mSettled || mRendered)
        return;
    mRendered = true;
    arm(CompleteFallbackMs);
}

void StartUpSettling::DocumentComplete() {
    settle();
}

void StartUpSettling::settle() {
    if (mSettled)
        return;
    if (mPending)
        mClock->CancelCallLater(mPending);
    mPending = 0;
    mSettled = true;
    emit Settled();
}

void StartUpSettling::arm(int milliseconds) {
    if (mPending)
        mClock->CancelCallLater(mPending);
    mPending = mClock->CallLater(milliseconds, [this] {
        // The call has fired, so its id is dropped before settle could cancel it.
        mPending = 0;
        settle();
    });
}
