#pragma once

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

// A busy machine, as other programs make it: the calling thread is held to the core it runs on,
// and loops of ordinary priority keep that core busy for as long as this lives. Threads the caller
// starts meanwhile share the core with the loops (they inherit the caller's core); one that takes
// only what nobody else wants gets nothing. The caller gets its cores back at the end.
class BusyCore {
public:
    explicit BusyCore(int loops = 3) {
        mPinned = ::sched_getaffinity(0, sizeof(mFormer), &mFormer) == 0;
        const int cpu = ::sched_getcpu();
        if (mPinned && cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            mPinned = ::sched_setaffinity(0, sizeof(one), &one) == 0;
        }
        for (int i = 0; i < loops; ++i)
            mLoops.emplace_back([this] {
                while (!mStop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyCore() {
        mStop = true;
        for (std::thread& loop : mLoops)
            loop.join();
        if (mPinned)
            ::sched_setaffinity(0, sizeof(mFormer), &mFormer);
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

    // Whether the caller and the loops share one core.
    bool Pinned() const { return mPinned; }

private:
    cpu_set_t mFormer{};
    bool mPinned = false;
    std::atomic<bool> mStop{false};
    std::vector<std::thread> mLoops;
};
