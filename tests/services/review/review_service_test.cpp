#include "services/review/review_service.h"

#include <gtest/gtest.h>

#include "tests/bounded_wait.h"

namespace {

using services::ReviewErrorCode;

// Bounded: an operation that never finishes fails the test here instead of hanging it.
bool Finishes(const services::ReviewOperation& op) {
    return testwait::WaitUntil([&] { return op.IsDone(); });
}

TEST(ReviewServiceTest, RequestThenLaunchSucceedAsynchronously) {
    // The 30 ms latency leaves time to see the request still pending just after the call.
    services::ReviewManager review({.latency = std::chrono::milliseconds(30)});
    auto request = review.RequestReviewFlow();
    EXPECT_FALSE(request.IsDone());
    ASSERT_TRUE(Finishes(request));
    ASSERT_EQ(request.Error(), ReviewErrorCode::NoError);
    auto launch = review.LaunchReviewFlow(request.GetResult());
    ASSERT_TRUE(Finishes(launch));
    EXPECT_EQ(launch.Error(), ReviewErrorCode::NoError);
    EXPECT_EQ(review.RequestCount(), 1);
    EXPECT_EQ(review.LaunchCount(), 1);
}

TEST(ReviewServiceTest, ErrorsComeFromSettings) {
    services::ReviewManager failing({.requestError = ReviewErrorCode::NetworkError});
    auto request = failing.RequestReviewFlow();
    ASSERT_TRUE(Finishes(request));
    EXPECT_EQ(request.Error(), ReviewErrorCode::NetworkError);

    services::ReviewManager launchFails({.launchError = ReviewErrorCode::PlayStoreNotFound});
    auto ok = launchFails.RequestReviewFlow();
    ASSERT_TRUE(Finishes(ok));
    auto launch = launchFails.LaunchReviewFlow(ok.GetResult());
    ASSERT_TRUE(Finishes(launch));
    EXPECT_EQ(launch.Error(), ReviewErrorCode::PlayStoreNotFound);
}

TEST(ReviewServiceTest, LaunchWithForeignInfoIsRefused) {
    services::ReviewManager review(services::ReviewSettings{});
    // This manager never issued an info with id 42, so the launch ends with InvalidRequest.
    auto launch = review.LaunchReviewFlow({.id = 42});
    ASSERT_TRUE(Finishes(launch));
    EXPECT_EQ(launch.Error(), ReviewErrorCode::InvalidRequest);
}

TEST(ReviewServiceTest, ErrorNamesRoundTrip) {
    for (auto code : {ReviewErrorCode::NoError, ReviewErrorCode::NetworkError, ReviewErrorCode::InternalError})
        EXPECT_EQ(services::ReviewErrorCodeFromName(services::ReviewErrorCodeName(code)), code);
    // Unknown names fall back to InternalError.
    EXPECT_EQ(services::ReviewErrorCodeFromName("bogus"), ReviewErrorCode::InternalError);
}

} // namespace
