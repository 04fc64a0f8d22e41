// A step queue that any thread may post to; the frame loop runs the steps in posting order on the main thread
// (right after input). Steps posted while the queue is drained run in the next frame.
#pragma once

#include <functional>

namespace engine {

class MainQueue {
public:
    static void Post(std::function<void()> step);
    // Runs what was posted before this call; returns how many ran. Called by the World.
    static size_t Drain();
    static size_t Pending();
    static void Clear();
};

} // namespace engine
