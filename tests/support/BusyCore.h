#pragma once

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A busy machine, as other programs make it: the calling thread is held to the core it runs on
// (and to as many more as asked, the next ones it may use), and loops of ordinary priority keep
// those cores busy for as long as this lives. Threads the caller starts meanwhile share the cores
// with the loops (they inherit the caller's cores); one that takes only what nobody else wants gets
// nothing. Other processes can be made to share them too (Share). The caller, and every process
// shared, gets its cores back at the end.
class BusyCore {
public:
    explicit BusyCore(int loops = 3, int cores = 1) {
        mPinned = ::sched_getaffinity(0, sizeof(mFormer), &mFormer) == 0;
        const int cpu = ::sched_getcpu();
        if (mPinned && cpu >= 0) {
            CPU_ZERO(&mCores);
            CPU_SET(cpu, &mCores);
            for (int next = 1; next < CPU_SETSIZE && CPU_COUNT(&mCores) < cores; ++next) {
                const int candidate = (cpu + next) % CPU_SETSIZE;
                if (CPU_ISSET(candidate, &mFormer))
                    CPU_SET(candidate, &mCores);
            }
            mPinned = ::sched_setaffinity(0, sizeof(mCores), &mCores) == 0;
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
        // A process a shared one started meanwhile (a renderer forked by the engine's zygote) has
        // its parent's cores: it gets back what its parent had.
        for (const auto& [pid, former] : mShared) {
            for (const int task : tasksOf(pid))
                ::sched_setaffinity(task, sizeof(former), &former);
            for (const int child : childrenOf(pid))
                for (const int task : tasksOf(child))
                    ::sched_setaffinity(task, sizeof(former), &former);
        }
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

    // Whether the caller and the loops share the cores.
    bool Pinned() const { return mPinned; }

    // Every thread of another process runs on the loops' cores from now on, and so does every
    // process it starts meanwhile. False when one could not be moved there.
    bool Share(int pid) {
        if (!mPinned || pid <= 0)
            return false;
        cpu_set_t former;
        CPU_ZERO(&former);
        const std::vector<int> tasks = tasksOf(pid);
        if (tasks.empty() || ::sched_getaffinity(pid, sizeof(former), &former) != 0)
            return false;
        mShared.emplace_back(pid, former);
        bool all = true;
        for (const int task : tasks)
            all = ::sched_setaffinity(task, sizeof(mCores), &mCores) == 0 && all;
        return all;
    }

    // The parent of a process, as the system has it; 0 when it cannot be read.
    static int ParentOf(int pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t end = text.rfind(')');
        if (end == std::string::npos || end + 4 >= text.size())
            return 0;
        // After the name in brackets: the state, then the parent.
        return std::atoi(text.c_str() + end + 4);
    }

private:
    static std::vector<int> tasksOf(int pid) {
        std::vector<int> tasks;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
            tasks.push_back(std::atoi(entry.path().filename().c_str()));
        return tasks;
    }
    static std::vector<int> childrenOf(int pid) {
        std::vector<int> children;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
                ParentOf(std::atoi(name.c_str())) == pid)
                children.push_back(std::atoi(name.c_str()));
        }
        return children;
    }

    cpu_set_t mFormer{};
    cpu_set_t mCores{};
    bool mPinned = false;
    std::atomic<bool> mStop{false};
    std::vector<std::thread> mLoops;
    std::vector<std::pair<int, cpu_set_t>> mShared;
};
