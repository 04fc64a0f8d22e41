/*
 * Checks what dereferencing an empty or dead Ref does in its two modes. With aborts on, the
 * process dies with a message naming the type; with aborts off, the same message is logged and the
 * call lands on an inert object. The fixture owns the World the objects live in.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

int g_updates = 0;

struct Probe : Component {
    int value = 0;
    void Update() override { ++g_updates; }
    int Poke() { return ++value; }
};

class MissingRefTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_updates = 0;
        // The switch is global, so its value is kept here and put back in TearDown; otherwise one
        // test's mode would leak into the next.
        aborts_ = MissingRefAborts();
    }
    void TearDown() override { SetMissingRefAborts(aborts_); }
    World world;

private:
    bool aborts_ = true;
};

TEST_F(MissingRefTest, DebugBuildsAbortNamingTheType) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetMissingRefAborts(true);
    Ref<Probe> never;
    EXPECT_DEATH(never->Poke(), "Ref<.*Probe>: dereferenced a missing object");
    SceneObject& o = CreateObject("A");
    Ref<SceneObject> gone(o);
    // No Step follows: the handle must read as missing as soon as Destroy returns.
    Destroy(o);
    EXPECT_DEATH((*gone).SetActive(true), "Ref<engine::SceneObject>: dereferenced a missing object");
}

// Release builds log the same line and carry on with a stand-in that is never active, never updated and never
// reachable through a handle.
TEST_F(MissingRefTest, ReleaseBuildsLogAndUseAnInertStandIn) {
    SetMissingRefAborts(false);
    SceneObject& o = CreateObject("A");
    Ref<Probe> probe(o.AddComponent<Probe>());
    world.Step(0.1f);
    ASSERT_EQ(g_updates, 1);
    Destroy(o);
    world.Step(0.1f);

    LogCapture log;
    EXPECT_EQ(probe->Poke(), 1);
    EXPECT_TRUE(log.Contains("Ref<(anonymous namespace)::Probe>: dereferenced a missing object"));
    EXPECT_FALSE(Ref<Probe>(&*probe)) << "the stand-in reads as missing";

    Ref<SceneObject> none;
    none->SetActive(true);
    none->AddComponent<Probe>();
    none->GetTransform().SetPosition({1, 2, 0});
    EXPECT_FALSE(none->ActiveInHierarchy());
    EXPECT_FALSE(Ref<SceneObject>(&*none));
    world.Step(0.1f);
    // Still the 1 counted by the first Step, although a Probe was added through the empty handle
    // above.
    EXPECT_EQ(g_updates, 1) << "no stand-in gets a frame call";
    EXPECT_TRUE(log.Contains("Ref<engine::SceneObject>: dereferenced a missing object"));
}

} // namespace
