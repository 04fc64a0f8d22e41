/*
 * Steps wait in one mutex-guarded list, which Drain swaps for an empty one and then runs through.
 */
#include "engine/events/main_queue.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_pending;
} // namespace

void MainQueue::Post(std::function<void()> step) {
    if (!step)
        return;
    std::lock_guard lock(g_mutex);
    g_pending.push_back(std::move(step));
}

size_t MainQueue::Drain() {
    std::vector<std::function<void()>> steps;
    {
        std::lock_guard lock(g_mutex);
        steps.swap(g_pending);
    }
    // The lock is released by now: a step may itself call Post, which takes the same non-recursive
    // mutex and would otherwise deadlock.
    for (auto& s : steps)
        s();
    return steps.size();
}

size_t MainQueue::Pending() {
    std::lock_guard lock(g_mutex);
    return g_pending.size();
}

void MainQueue::Clear() {
    std::lock_guard lock(g_mutex);
    g_pending.clear();
}

} // namespace engine
