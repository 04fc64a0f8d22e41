// Stand-in for the platform's in-app review service: request review information, then launch the flow with it.
// Each operation completes after a latency on a worker thread (at once when zero, the default); callers poll
// IsDone() once per frame, then read Error() and the result. Outcomes are ReviewSettings; FromContext reads the
// installed context's knobs (DOLLHOUSE_REVIEW_REQUEST_ERROR / _LAUNCH_ERROR, error names, and
// DOLLHOUSE_REVIEW_LATENCY_MS in the environment).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace services {

enum class ReviewErrorCode { NoError, NetworkError, PlayStoreNotFound, InvalidRequest, InternalError };

std::string_view ReviewErrorCodeName(ReviewErrorCode code);
ReviewErrorCode ReviewErrorCodeFromName(std::string_view name); // unknown names read as InternalError

struct ReviewSettings {
    ReviewErrorCode requestError = ReviewErrorCode::NoError;
    ReviewErrorCode launchError = ReviewErrorCode::NoError;
    std::chrono::milliseconds latency{0};

    static ReviewSettings FromContext();
};

// Opaque token handed from a successful request to the launch.
struct ReviewInfo {
    std::uint64_t id = 0;
};

namespace detail {
struct ReviewOperationState {
    std::atomic<bool> done{false};
    ReviewErrorCode error = ReviewErrorCode::NoError;
    ReviewInfo info;
};
} // namespace detail

// Shared view of one asynchronous operation; copies see the same completion.
class ReviewOperation {
public:
    ReviewOperation() = default;
    explicit ReviewOperation(std::shared_ptr<detail::ReviewOperationState> s) : state_(std::move(s)) {}
    bool IsValid() const { return state_ != nullptr; }
    bool IsDone() const { return state_ && state_->done.load(std::memory_order_acquire); }
    // Valid once IsDone().
    ReviewErrorCode Error() const { return state_->error; }
    ReviewInfo GetResult() const { return state_->info; }

private:
    std::shared_ptr<detail::ReviewOperationState> state_;
};

class ReviewManager {
public:
    explicit ReviewManager(ReviewSettings settings = ReviewSettings::FromContext());
    ~ReviewManager(); // waits for pending operations
    ReviewManager(const ReviewManager&) = delete;
    ReviewManager& operator=(const ReviewManager&) = delete;

    ReviewOperation RequestReviewFlow();
    // An info that this manager did not hand out fails with InvalidRequest.
    ReviewOperation LaunchReviewFlow(ReviewInfo info);

    int RequestCount() const { return requests_.load(); }
    int LaunchCount() const { return launches_.load(); }

private:
    ReviewOperation Complete(ReviewErrorCode error, ReviewInfo info);

    ReviewSettings settings_;
    std::atomic<int> requests_{0};
    std::atomic<int> launches_{0};
    std::atomic<std::uint64_t> nextId_{1};
    std::mutex lock_;
    std::vector<std::uint64_t> issued_;
    std::vector<std::thread> workers_;
};

} // namespace services
