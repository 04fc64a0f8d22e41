/*
 * Keeps posted callbacks in two stores behind one mutex, one for the next drain and one ordered by
 * due time. Drain takes out what is ready under the lock, then runs it with the lock released.
 * Delays count on the steady clock or on a frame time advanced by hand. A separate atomic flag
 * records whether threads may be used.
 */
#include "engine/core/main_queue.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
namespace {
using Clock = std::chrono::steady_clock;
std::mutex g_mutex;
std::vector<std::function<void()>> g_pending;
std::multimap<double, std::function<void()>> g_delayed; // by due time; equal times keep their posting order
bool g_frameClock = false;
double g_frameTime = 0;

// The caller must already hold g_mutex; it is not recursive, so code under the lock uses this
// instead of Now().
double NowLocked() {
    return g_frameClock ? g_frameTime : std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}
// The browser build has no threads at all; a desktop build can be run its way (the context's noThreads), which is
// how whole-game tests cover that path.
#ifdef __EMSCRIPTEN__
constexpr bool kThreadsBuilt = false;
#else
constexpr bool kThreadsBuilt = true;
#endif
std::atomic<bool> g_threads{kThreadsBuilt};
} // namespace

bool ThreadsAvailable() {
    return g_threads.load();
}

void SetThreadsAvailable(bool available) {
    g_threads.store(available && kThreadsBuilt);
}

void MainQueue::Post(std::function<void()> step) {
    if (!step)
        return;
    std::lock_guard lock(g_mutex);
    g_pending.push_back(std::move(step));
}

void MainQueue::PostAfter(double seconds, std::function<void()> step) {
    if (!step)
        return;
    std::lock_guard lock(g_mutex);
    g_delayed.emplace(NowLocked() + (seconds > 0 ? seconds : 0), std::move(step));
}

size_t MainQueue::Drain() {
    std::vector<std::function<void()>> steps;
    {
        std::lock_guard lock(g_mutex);
        const double now = NowLocked();
        // upper_bound includes a step due exactly now: posted at frame time 2.0 with a delay of
        // 0.5, it is due at 2.5 and runs in a drain at 2.5.
        auto end = g_delayed.upper_bound(now);
        for (auto it = g_delayed.begin(); it != end; ++it)
            steps.push_back(std::move(it->second));
        g_delayed.erase(g_delayed.begin(), end);
        if (steps.empty())
            steps.swap(g_pending);
        else
            for (auto& s : g_pending)
                steps.push_back(std::move(s));
        g_pending.clear();
    }
    // The lock is released by now, so a step may call Post or PostAfter without deadlocking.
    for (auto& s : steps)
        s();
    return steps.size();
}

size_t MainQueue::Pending() {
    std::lock_guard lock(g_mutex);
    return g_pending.size() + g_delayed.size();
}

void MainQueue::Clear() {
    std::lock_guard lock(g_mutex);
    g_pending.clear();
    g_delayed.clear();
    g_frameTime = 0;
}

// Stored due times are not converted, and the two clocks count from different origins, so switch
// while no delayed step is waiting.
void MainQueue::UseFrameClock(bool on) {
    std::lock_guard lock(g_mutex);
    g_frameClock = on;
}

bool MainQueue::UsesFrameClock() {
    std::lock_guard lock(g_mutex);
    return g_frameClock;
}

void MainQueue::AdvanceFrameClock(double seconds) {
    std::lock_guard lock(g_mutex);
    if (seconds > 0)
        g_frameTime += seconds;
}

double MainQueue::Now() {
    std::lock_guard lock(g_mutex);
    return NowLocked();
}

} // namespace engine
