#include "services/review/review_service.h"

#include <gtest/gtest.h>

namespace {

using services::ReviewErrorCode;

void WaitFor(const services::ReviewOperation& op) {
    while (!op.IsDone())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ReviewServiceTest, RequestThenLaunchSucceedAsynchronously) {
    services::ReviewManager review({.latency = std::chrono::milliseconds(30)});
    auto request = review.RequestReviewFlow();
    EXPECT_FALSE(request.IsDone());
    WaitFor(request);
    ASSERT_EQ(request.Error(), ReviewErrorCode::NoError);
    auto launch = review.LaunchReviewFlow(request.GetResult());
    WaitFor(launch);
    EXPECT_EQ(launch.Error(), ReviewErrorCode::NoError);
    EXPECT_EQ(review.RequestCount(), 1);
    EXPECT_EQ(review.LaunchCount(), 1);
}

TEST(ReviewServiceTest, ErrorsComeFromSettings) {
    services::ReviewManager failing({.requestError = ReviewErrorCode::NetworkError});
    auto request = failing.RequestReviewFlow();
    WaitFor(request);
    EXPECT_EQ(request.Error(), ReviewErrorCode::NetworkError);

    services::ReviewManager launchFails({.launchError = ReviewErrorCode::PlayStoreNotFound});
    auto ok = launchFails.RequestReviewFlow();
    WaitFor(ok);
    auto launch = launchFails.LaunchReviewFlow(ok.GetResult());
    WaitFor(launch);
    EXPECT_EQ(launch.Error(), ReviewErrorCode::PlayStoreNotFound);
}

TEST(ReviewServiceTest, LaunchWithForeignInfoIsRefused) {
    services::ReviewManager review(services::ReviewSettings{});
    auto launch = review.LaunchReviewFlow({.id = 42});
    WaitFor(launch);
    EXPECT_EQ(launch.Error(), ReviewErrorCode::InvalidRequest);
}

TEST(ReviewServiceTest, ErrorNamesRoundTrip) {
    for (auto code : {ReviewErrorCode::NoError, ReviewErrorCode::NetworkError, ReviewErrorCode::InternalError})
        EXPECT_EQ(services::ReviewErrorCodeFromName(services::ReviewErrorCodeName(code)), code);
    EXPECT_EQ(services::ReviewErrorCodeFromName("bogus"), ReviewErrorCode::InternalError);
}

} // namespace
