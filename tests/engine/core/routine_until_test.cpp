// Until(predicate) with captured shared state: the named-lambda form keeps the captures' lifetimes right, and the
// inline form that g++ 12 destroys twice is refused at compile time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/world.h"

using namespace engine;

namespace {

struct Flag {
    bool set = false;
};

// Asks whether Until accepts an F of a given value category. A plain type stands for a temporary
// and a type with & for a named object, because the forward keeps that difference.
template <class F>
concept CanWaitUntil = requires(F&& f) {
    Until(std::forward<F>(f));
};

auto SharedCapture() {
    return [state = std::make_shared<Flag>()] { return state->set; };
}
// The null pointer is never followed: the function is used only inside decltype, to get a lambda
// whose capture needs no destructor.
auto PointerCapture() {
    return [p = static_cast<Flag*>(nullptr)] { return p->set; };
}
using SharedLambda = decltype(SharedCapture());
using PointerLambda = decltype(PointerCapture());

static_assert(!CanWaitUntil<SharedLambda>, "a temporary with captures to destroy is refused");
static_assert(CanWaitUntil<SharedLambda&>, "a named lambda is accepted");
static_assert(CanWaitUntil<PointerLambda>, "a trivially destroyed temporary stays allowed");
static_assert(CanWaitUntil<std::function<bool()>>, "an explicit std::function is accepted");

struct Host : Component {};

// Parameters are taken by value so that they are copied into the coroutine's frame and outlive the
// caller's arguments while the routine is suspended.
Routine WaitOnShared(std::shared_ptr<Flag> state, std::string tag, int* finished) {
    auto ready = [state, tag] { return state->set && !tag.empty(); };
    co_await Until(ready);
    ++*finished;
}

TEST(RoutineUntil, NamedPredicateKeepsItsSharedCapturesUntilTheWaitEnds) {
    World world;
    Host& host = CreateObject("Host").AddComponent<Host>();
    auto state = std::make_shared<Flag>();
    int finished = 0;
    // A tag of 64 characters is too long for the usual in-place string buffer, so the capture owns
    // heap memory and its lifetime matters.
    host.StartRoutine(WaitOnShared(state, std::string(64, 'x'), &finished));
    for (int i = 0; i < 3; ++i)
        world.Step(0.1f);
    EXPECT_EQ(finished, 0);
    EXPECT_GE(state.use_count(), 2); // the frame's parameter and the waiting predicate's copy
    state->set = true;
    world.Step(0.1f);
    world.Step(0.1f);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(world.RunningRoutineCount(), 0u);
    // Only the test's own pointer is left, so the finished routine's frame and the predicate's
    // copy are both gone.
    EXPECT_EQ(state.use_count(), 1);
}

TEST(RoutineUntil, StoppedWaitReleasesItsPredicate) {
    auto state = std::make_shared<Flag>();
    // Declared outside the block with the state: the routine holds a pointer to it, so it must
    // outlive the world.
    int finished = 0;
    {
        World world;
        SceneObject& obj = CreateObject("Host");
        Host& host = obj.AddComponent<Host>();
        host.StartRoutine(WaitOnShared(state, "t", &finished));
        world.Step(0.1f);
        // The flag is never set, so the wait cannot end by itself; stopping has to destroy the
        // suspended frame and the captures in it.
        obj.SetActive(false); // stops its routines
        world.Step(0.1f);
    }
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(state.use_count(), 1);
}

} // namespace
