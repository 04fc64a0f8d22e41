/*
 * Checks which listeners of Notification and BoundEvent are called when the list changes,
 * including changes made from inside a raise. Subscribing gives a token, and the token later
 * removes the listener. A Subscription does the removal itself at the end of its scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/bound_event.h"
#include "engine/core/notification.h"

using namespace engine;

namespace {

TEST(NotificationTest, ListenersRunInSubscriptionOrderOverASnapshot) {
    Notification<int> n;
    std::vector<std::string> seen;
    ListenerToken second = 0, late = 0;
    n.Subscribe([&](int v) {
        seen.push_back("first" + std::to_string(v));
        late = n.Subscribe([&](int) { seen.push_back("late"); }); // not called in this raise
        // The token is captured by reference, since it is assigned only after this listener is
        // made. In the second raise it is already removed, and removing it again changes nothing.
        n.Unsubscribe(second);                                    // removed: not called after
    });
    second = n.Subscribe([&](int) { seen.push_back("second"); });
    n.Subscribe([&](int) { seen.push_back("third"); });
    n.Raise(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"first1", "third"}));
    seen.clear();
    n.Unsubscribe(late);
    n.Raise(2);
    // The first listener subscribed another "late" during this raise; it is not called yet.
    EXPECT_EQ(seen, (std::vector<std::string>{"first2", "third"}));
    // The first and third listeners and the newest "late".
    EXPECT_EQ(n.Count(), 3u);
}

TEST(NotificationTest, SelfRemovalAndNestedRaisesAreSafe) {
    Notification<> n;
    int a = 0, b = 0;
    ListenerToken ta = 0;
    ta = n.Subscribe([&] {
        ++a;
        n.Unsubscribe(ta);
        n.Raise(); // nested: a is gone already
    });
    n.Subscribe([&] { ++b; });
    n.Raise();
    EXPECT_EQ(a, 1);
    // One call from the nested raise, then one from the outer raise.
    EXPECT_EQ(b, 2);
    Notification<> empty;
    empty.Raise(); // nothing to do
    {
        Subscription<> s(n, [&] { ++a; });
        n.Raise();
    }
    n.Raise();
    EXPECT_EQ(a, 2);
}

TEST(BoundEventTest, EmptyEventDoesNothingAndRuntimeListenersFollowTokens) {
    BoundEvent<float> e;
    e.Invoke(1.0f);
    float sum = 0;
    ListenerToken t = e.AddListener([&](float v) { sum += v; });
    e.AddListener([&](float v) { sum += 10 * v; });
    e.Invoke(1.0f);
    e.RemoveListener(t);
    e.Invoke(1.0f);
    // 1 + 10 while both listen, then 10 more after the first is removed.
    EXPECT_FLOAT_EQ(sum, 21.0f);
    BoundEvent<float> copy = e; // copies carry only scene-data listeners
    copy.Invoke(1.0f);
    EXPECT_FLOAT_EQ(sum, 21.0f);
    e.RemoveAllListeners();
    e.Invoke(1.0f);
    EXPECT_FLOAT_EQ(sum, 21.0f);
}

} // namespace
