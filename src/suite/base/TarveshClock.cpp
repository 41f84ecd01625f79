/*
 * Implements the system clock with a QElapsedTimer for readings and one single-shot QTimer for
 * each deferred call. The map holds just the timers still waiting: firing or cancelling removes
 * the entry, so a late cancel finds nothing.
 */
#include "suite/base/TarveshClock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <map>

namespace {
class SystemClock : public TarveshClock {
public:
    SystemClock() { mElapsed.start(); }

    double Microseconds() override { return double(mElapsed.nsecsElapsed()) / 1000.0; }

    CallId CallLater(int milliseconds, std::function<void()> call) override {
        const CallId id = mNextId++;
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, call = std::move(call)] {
            // Removed before the call, which may schedule or cancel others.
            if (auto it = mTimers.find(id); it != mTimers.end()) {
                // The timer is still emitting its signal, so it must outlive this slot and the
                // captured call run below; deletion waits for the event loop.
                it->second->deleteLater();
                mTimers.erase(it);
            }
            call();
        });
        mTimers.emplace(id, timer);
        timer->start(milliseconds);
        return id;
    }

    void CancelCallLater(CallId id) override {
        if (auto it = mTimers.find(id); it != mTimers.end()) {
            // A timer whose call is running has already left the map, so this does not delete one
            // in the middle of its signal.
            delete it->second;
            mTimers.erase(it);
        }
    }

private:
    QElapsedTimer mElapsed;
    CallId mNextId = 1;
    std::map<CallId, QTimer*> mTimers;
};
} // namespace

std::shared_ptr<TarveshClock> TarveshClock::System() {
    static std::shared_ptr<TarveshClock> clock = std::make_shared<SystemClock>();
    return clock;
}
