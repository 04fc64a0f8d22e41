// Bounded waits for tests. WaitUntil polls a condition until it holds or a generous limit passes and says which,
// for the caller to assert; ValueWithin takes a future's value, or records a failure and gives a default value: a wait
// that never ends fails its own test with a message instead of hanging the test program until ctest's time-out. The
// limit is far above any healthy wait (machines under load run slow), so no test depends on how fast the condition
// comes true.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace testwait {

inline constexpr std::chrono::milliseconds kLimit{30000};

template <class Done> [[nodiscard]] bool WaitUntil(Done&& done, std::chrono::milliseconds limit = kLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

template <class T> T ValueWithin(std::future<T> future, std::chrono::milliseconds limit = kLimit) {
    if (future.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "no value within " << limit.count() << " ms";
        return T{};
    }
    return future.get();
}

} // namespace testwait
