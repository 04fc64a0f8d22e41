/*
 * Plays a review service with configured outcomes: a request hands out an id, and a launch
 * succeeds only with an id this manager issued. Both go through Complete, which stores the outcome
 * in a state shared with the returned operation and sets its done flag at once, from a sleeping
 * thread or from a main-queue timer. lock_ guards the issued ids and the worker threads, while the
 * counters are atomic.
 */
#include "services/review/review_service.h"

#include "engine/core/context.h"
#include "engine/core/main_queue.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace services {

namespace {
// Read in both directions, so a new code needs one row here.
constexpr std::pair<ReviewErrorCode, std::string_view> kNames[] = {
    {ReviewErrorCode::NoError, "NoError"},
    {ReviewErrorCode::NetworkError, "NetworkError"},
    {ReviewErrorCode::PlayStoreNotFound, "PlayStoreNotFound"},
    {ReviewErrorCode::InvalidRequest, "InvalidRequest"},
    {ReviewErrorCode::InternalError, "InternalError"},
};

// An empty knob means no error, whereas an unknown name gives InternalError.
ReviewErrorCode FromName(const std::string& value) {
    return value.empty() ? ReviewErrorCode::NoError : ReviewErrorCodeFromName(value);
}
} // namespace

std::string_view ReviewErrorCodeName(ReviewErrorCode code) {
    for (const auto& [c, n] : kNames)
        if (c == code)
            return n;
    return "InternalError";
}

ReviewErrorCode ReviewErrorCodeFromName(std::string_view name) {
    for (const auto& [c, n] : kNames)
        if (n == name)
            return c;
    return ReviewErrorCode::InternalError;
}

ReviewSettings ReviewSettings::FromContext() {
    const engine::ServiceKnobs& knobs = engine::CurrentContext().services;
    ReviewSettings s;
    s.requestError = FromName(knobs.reviewRequestError);
    s.launchError = FromName(knobs.reviewLaunchError);
    {
        int value = 0;
        const std::string_view text(knobs.reviewLatencyMs);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number from 0 to 60000: "250" is taken, while "250ms", "-1" and
        // "" leave the latency at zero.
        if (ec == std::errc() && end == text.data() + text.size() && value >= 0 && value <= 60000)
            s.latency = std::chrono::milliseconds(value);
    }
    return s;
}

ReviewManager::ReviewManager(ReviewSettings settings) : settings_(settings) {}

// Joining under the lock cannot deadlock, since the workers sleep and set a flag without taking
// it.
ReviewManager::~ReviewManager() {
    std::lock_guard guard(lock_);
    for (auto& w : workers_)
        w.join();
}

ReviewOperation ReviewManager::Complete(ReviewErrorCode error, ReviewInfo info) {
    auto state = std::make_shared<detail::ReviewOperationState>();
    // Outcome and info are written before done is stored with release order; IsDone reads it with
    // acquire order, so a caller that sees true also sees both.
    state->error = error;
    state->info = info;
    const auto latency = settings_.latency;
    if (latency.count() == 0) {
        // Ready at once: scripted runs stay deterministic however fast their frames go.
        state->done.store(true, std::memory_order_release);
        return ReviewOperation(state);
    }
    if (!engine::ThreadsAvailable()) {
        // No threads (the browser): a timer on the main queue ends the operation.
        engine::MainQueue::PostAfter(std::chrono::duration<double>(latency).count(),
                                     [state] { state->done.store(true, std::memory_order_release); });
        return ReviewOperation(state);
    }
    std::lock_guard guard(lock_);
    workers_.emplace_back([state, latency] {
        std::this_thread::sleep_for(latency);
        state->done.store(true, std::memory_order_release);
    });
    return ReviewOperation(state);
}

ReviewOperation ReviewManager::RequestReviewFlow() {
    ++requests_;
    ReviewInfo info;
    // A failed request leaves the id at 0. Issued ids start at 1, so launching with it gives
    // InvalidRequest.
    if (settings_.requestError == ReviewErrorCode::NoError) {
        info.id = nextId_++;
        std::lock_guard guard(lock_);
        issued_.push_back(info.id);
    }
    return Complete(settings_.requestError, info);
}

// Ids are not removed from issued_, so one info can be launched repeatedly.
ReviewOperation ReviewManager::LaunchReviewFlow(ReviewInfo info) {
    ++launches_;
    bool known = false;
    {
        std::lock_guard guard(lock_);
        known = std::find(issued_.begin(), issued_.end(), info.id) != issued_.end();
    }
    return Complete(known ? settings_.launchError : ReviewErrorCode::InvalidRequest, {});
}

} // namespace services
