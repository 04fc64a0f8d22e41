/*
 * Double-buffers input: Push collects events under a mutex, and BeginFrame swaps them into the
 * list FrameEvents returns by reference.
 */
#include "engine/core/input_queue.h"

#include <mutex>

namespace engine {
namespace {
std::mutex g_mutex;
std::vector<InputEvent> g_pending;
std::vector<InputEvent> g_frame;
} // namespace

void InputQueue::Push(InputEvent e) {
    std::lock_guard lock(g_mutex);
    g_pending.push_back(std::move(e));
}

void InputQueue::BeginFrame() {
    // Emptied first, so the swap hands g_pending an empty list with its capacity kept.
    g_frame.clear();
    std::lock_guard lock(g_mutex);
    g_frame.swap(g_pending);
}

const std::vector<InputEvent>& InputQueue::FrameEvents() {
    return g_frame;
}

void InputQueue::Clear() {
    std::lock_guard lock(g_mutex);
    g_pending.clear();
    g_frame.clear();
}

} // namespace engine
