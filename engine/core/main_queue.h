// A step queue that any thread may post to; the frame loop runs the steps in posting order on the main thread
// (right after input). Steps posted while the queue is drained run in the next frame. A step posted with a delay
// runs in the first drain after its time has come (steady clock), before the steps posted without one.
#pragma once

#include <functional>

namespace engine {

// Whether the platform runs background threads. The browser build has none; there the service stand-ins do their
// asynchronous work through MainQueue::PostAfter. Tests switch threads off to cover that path on the desktop.
bool ThreadsAvailable();
void SetThreadsAvailable(bool available);

class MainQueue {
public:
    static void Post(std::function<void()> step);
    static void PostAfter(double seconds, std::function<void()> step);
    // Runs what was posted before this call; returns how many ran. Called by the World.
    static size_t Drain();
    static size_t Pending();
    static void Clear();
};

} // namespace engine
