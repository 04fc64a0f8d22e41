/*
 * Checks how analytics events are held back until the dependency check has succeeded, and what
 * reaches the events file. Each test creates the manager in a fresh world and then steps that
 * world, because the check begins in Start and its completion is applied from the main-thread
 * queue. Single-parameter events wait in eventList until then, while multi-parameter ones are not
 * kept. The tests read the file back as JSON lines to see what was really sent and in which order.
 */
#include "game/services/firebase_manager.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/main_queue.h"
#include "engine/core/world.h"
#include "services/analytics/analytics.h"
#include "tests/game/services/service_test_support.h"

namespace fs = std::filesystem;
using services::DependencyStatus;

namespace {

class FirebaseManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.emplace("firebase");
        // Success is the default for these tests; the one about failure overrides it before it
        // creates its manager.
        services::SetAnalyticsSettings({DependencyStatus::Available, 0});
    }
    // The settings are global, so they go back to their defaults for whichever test runs next.
    void TearDown() override { services::SetAnalyticsSettings({}); }

    FirebaseManager& Make() { return engine::CreateObject("Firebase").AddComponent<FirebaseManager>(); }

    // Lines of the events file as (event, params) JSON.
    static std::vector<nlohmann::json> Sent() {
        // Reads the whole file again on each call. A file that doesn't exist yet gives an empty
        // list, and a line that isn't valid JSON throws and fails the test.
        std::vector<nlohmann::json> out;
        std::ifstream in(FirebaseManager::EventsFilePath());
        for (std::string line; std::getline(in, line);) {
            out.push_back(nlohmann::json::parse(line));
        }
        return out;
    }

    std::optional<testing_support::ServiceWorld> data_;
    engine::World world_;
};

TEST_F(FirebaseManagerTest, QueuedEventsGoOutInOrderAfterReadinessExactlyOnce) {
    FirebaseManager& fm = Make();
    fm.FirebaseEvent("a", "p", "1");
    fm.FirebaseEvent("b", "p", "2");
    fm.FirebaseEvent("c", "p", "3");
    // Both start at values the checks below would reject, so the test also fails if the callback
    // never runs.
    size_t sentWhenRaised = 99;
    size_t queuedWhenRaised = 0;
    const auto token = FirebaseManager::OnFirebaseInitialized.Subscribe([&] {
        sentWhenRaised = Sent().size();
        queuedWhenRaised = fm.eventList.size();
    });
    ASSERT_TRUE(testing_support::StepUntil(world_, [&] { return fm.IsFireBaseReady(); }));
    // The event is static and outlives the test, while the callback refers to locals here, so it
    // must be removed before they go.
    FirebaseManager::OnFirebaseInitialized.Unsubscribe(token);
    EXPECT_EQ(sentWhenRaised, 0u) << "readiness is raised before the queue is sent";
    EXPECT_EQ(queuedWhenRaised, 3u);
    EXPECT_TRUE(fm.eventList.empty());
    // Further frames would show a queue that is sent a second time.
    for (int i = 0; i < 5; ++i) {
        world_.Step(0.016f);
    }
    auto sent = Sent();
    // Has to stop the test on a mismatch, as the lines below index into the list.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["event"], "a");
    EXPECT_EQ(sent[1]["event"], "b");
    EXPECT_EQ(sent[2]["event"], "c");
    EXPECT_EQ(sent[2]["params"], (nlohmann::json{{"p", "3"}}));

    fm.FirebaseEvent("d", "q", "4"); // ready: written at once, never queued
    EXPECT_TRUE(fm.eventList.empty());
    sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3]["event"], "d");
}

TEST_F(FirebaseManagerTest, ReadinessIsAppliedOnTheMainThreadOnly) {
    FirebaseManager& fm = Make();
    world_.Step(0.016f); // Start: the check begins and ends at once on the service's thread
    // Waits for the completion to be posted rather than for a fixed time: a busy machine may take longer.
    for (int i = 0; i < 5000 && engine::MainQueue::Pending() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GT(engine::MainQueue::Pending(), 0u);
    EXPECT_FALSE(fm.IsFireBaseReady()) << "the completion must wait for the main-thread queue";
    world_.Step(0.016f);
    EXPECT_TRUE(fm.IsFireBaseReady());
}

TEST_F(FirebaseManagerTest, MultiParameterEventsNeedReadinessAndOneToThreePairs) {
    FirebaseManager& fm = Make();
    // Sent before readiness, this event is dropped and not queued: the count of three further down
    // leaves no room for it.
    fm.FirebaseEventMultiParam("early", {{"k", "v"}});
    ASSERT_TRUE(testing_support::StepUntil(world_, [&] { return fm.IsFireBaseReady(); }));
    const std::vector<std::pair<std::string, std::string>> four = {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
    // Tries 0 to 4 pairs under the names n0 to n4. The empty one and the one with four pairs are
    // refused whole, not shortened, so only n1, n2 and n3 reach the file.
    for (size_t n = 0; n <= 4; ++n) {
        fm.FirebaseEventMultiParam(std::string("n").append(std::to_string(n)),
                                   {four.begin(), four.begin() + static_cast<long>(n)});
    }
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The list starts at n1, so entry i carries the name and the pair count i + 1.
        EXPECT_EQ(sent[i]["event"], std::string("n").append(std::to_string(i + 1)));
        EXPECT_EQ(sent[i]["params"].size(), i + 1);
    }
    EXPECT_EQ(sent[2]["params"]["c"], "3");
}

TEST_F(FirebaseManagerTest, FailedCheckLogsTheStatusSendsNothingAndCapsTheQueue) {
    services::SetAnalyticsSettings({DependencyStatus::UnavailableMissing, 0});
    // Capturing starts before the manager exists, so the message can't be missed.
    testing_support::LogCapture log;
    FirebaseManager& fm = Make();
    bool raised = false;
    const auto token = FirebaseManager::OnFirebaseInitialized.Subscribe([&] { raised = true; });
    ASSERT_TRUE(testing_support::StepUntil(
        world_, [&] { return log.Contains("Could not resolve all Firebase dependencies: UnavailableMissing"); }));
    FirebaseManager::OnFirebaseInitialized.Unsubscribe(token);
    // Goes 50 past the limit. The queue keeps its first kMaxQueuedEvents entries and drops the
    // newcomers, so e0 is still at the front.
    for (size_t i = 0; i < FirebaseManager::kMaxQueuedEvents + 50; ++i) {
        fm.FirebaseEvent(std::string("e").append(std::to_string(i)), "p", "v");
    }
    // Not ready, so this one is neither written nor added to the full queue.
    fm.FirebaseEventMultiParam("m", {{"k", "v"}});
    for (int i = 0; i < 5; ++i) {
        world_.Step(0.016f);
    }
    EXPECT_FALSE(raised);
    EXPECT_FALSE(fm.IsFireBaseReady());
    EXPECT_EQ(fm.eventList.size(), FirebaseManager::kMaxQueuedEvents);
    EXPECT_EQ(fm.eventList.front().str1_, "e0") << "the earliest events are the ones kept";
    EXPECT_TRUE(Sent().empty());
}

TEST_F(FirebaseManagerTest, SecondWrapperRemovesItselfAndTheFirstStays) {
    FirebaseManager& first = Make();
    engine::SceneObject& other = engine::CreateObject("Firebase2");
    other.AddComponent<FirebaseManager>();
    // The duplicate is gone only after a frame has run. Just the component goes: its object is
    // still there to be asked for it below.
    world_.Step(0.016f);
    EXPECT_EQ(FirebaseManager::Instance.Get(), &first);
    EXPECT_EQ(other.GetComponent<FirebaseManager>(), nullptr);
}

} // namespace
