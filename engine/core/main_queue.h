// A step queue that any thread may post to; the frame loop runs the steps in posting order on the main thread
// (right after input). Steps posted while the queue is drained run in the next frame. A step posted with a delay
// runs in the first drain after its time has come, before the steps posted without one. Its time is the steady
// clock's, or in a replayable run the frames' own: there only AdvanceFrameClock moves the clock (the World, by
// each frame's step), so a timer fires on the same frame however fast or slow the frames are computed.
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
    // Drops every step; the frame clock starts again at zero.
    static void Clear();

    static void UseFrameClock(bool on);
    static bool UsesFrameClock();
    static void AdvanceFrameClock(double seconds);
    // Seconds on the clock in use: the delayed steps' time.
    static double Now();
};

} // namespace engine
