/*
 * Exercises the object model: the order of component callbacks, destruction, handles, lookups,
 * transforms and copying. ObjectsTest holds a World, and CreateObject and Destroy work on it
 * without being passed it. Recording components append to g_calls, which the tests compare with
 * the expected order. Adding an enabled component to an active object runs Awake and OnEnable at
 * once, while Start and Update wait for Step. Whatever is destroyed reads as missing immediately,
 * but its last callbacks come in Step, so the tests keep Ref handles for checks after destruction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/data/component_registry.h"
#include "engine/data/instantiate.h"

using namespace engine;

namespace {

// Outlives the single test, so SetUp empties it.
std::vector<std::string> g_calls;

struct Recorder : Component {
    std::string tag = "r";
    void Awake() override { g_calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void Update() override { g_calls.push_back(tag + ".Update"); }
    void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
};

// Destroys from inside Update, the victim first and then its own object. The victim's handle reads
// as missing once that is destroyed, so a later update would not destroy it twice.
struct Killer : Component {
    Ref<Component> victim;
    bool destroySelf = false;
    void Update() override {
        if (victim)
            Destroy(*victim);
        if (destroySelf)
            Destroy(Object());
    }
};

struct Other : Component {};

struct PauseListener : Component {
    void OnApplicationPause(bool paused) override { g_calls.push_back(paused ? "paused" : "resumed"); }
};

// One plain value and two handles, so a copy can be checked for a reference inside the copied tree
// and one outside it.
struct Linked : Component {
    int number = 0;
    Ref<SceneObject> child;
    Ref<SceneObject> outside;
    static void Reflect(StructBuilder<Linked>& r) {
        r.Field("number", &Linked::number).Field("child", &Linked::child).Field("outside", &Linked::outside);
    }
};

// The tag is set before the component is added, because on an active object AddComponent already
// runs Awake and OnEnable. Set afterwards, those calls would be recorded as r.Awake and
// r.OnEnable. The object takes ownership, and the returned reference only points into it.
Recorder& AddRecorder(SceneObject& o, std::string tag) {
    auto c = std::make_unique<Recorder>();
    c->tag = std::move(tag);
    return static_cast<Recorder&>(o.AddComponent(std::move(c)));
}

class ObjectsTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    World world;
};

TEST_F(ObjectsTest, ThePauseHookRunsAfterEveryComponentHeard) {
    CreateObject("A").AddComponent<PauseListener>();
    CreateObject("B").AddComponent<PauseListener>();
    // The hook is static and would outlast this test, so the previous one is kept and put back.
    auto previous =
        World::SetPauseHook([](bool paused) { g_calls.push_back(paused ? "hook paused" : "hook resumed"); });
    world.SetPaused(true);
    world.SetPaused(false);
    World::SetPauseHook(std::move(previous));
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"paused", "paused", "hook paused", "resumed", "resumed", "hook resumed"}));
}

TEST_F(ObjectsTest, MomentsRunInOrderAcrossFrames) {
    SceneObject& o = CreateObject("A");
    AddRecorder(o, "a");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    world.Step(0.1f);
    world.Step(0.1f);
    Destroy(o);
    // The five are Awake, OnEnable, Start and two Updates.
    EXPECT_EQ(g_calls.size(), 5u); // OnDisable/OnDestroy wait for the end of the frame
    // The step after Destroy brings no third Update, only the two closing calls.
    world.Step(0.1f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update",
                                                 "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(ObjectsTest, InactiveObjectDefersAwakeUntilActivated) {
    SceneObject& parent = CreateObject("P");
    parent.SetActive(false);
    SceneObject& child = CreateObject("C", &parent.GetTransform());
    AddRecorder(child, "c");
    world.Step(0.1f);
    EXPECT_TRUE(g_calls.empty());
    // Activating the parent wakes the child's component directly, without a Step.
    parent.SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    parent.SetActive(false);
    EXPECT_EQ(g_calls.back(), "c.OnDisable");
    EXPECT_FALSE(child.ActiveInHierarchy());
    // The child's own flag is untouched; only its parent makes it inactive.
    EXPECT_TRUE(child.ActiveSelf());
}

TEST_F(ObjectsTest, DisabledComponentGetsAwakeButNoUpdate) {
    SceneObject& o = CreateObject("A");
    // Deactivated first so that the component can be disabled before Awake. On an active object
    // OnEnable would already have run inside AddRecorder.
    o.SetActive(false);
    Recorder& r = AddRecorder(o, "a");
    r.SetEnabled(false);
    o.SetActive(true);
    world.Step(0.1f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake"}));
    // OnEnable runs now, but Start has to wait for the next step, where it comes before the first
    // Update.
    r.SetEnabled(true);
    world.Step(0.1f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(ObjectsTest, HandlesReadMissingAtOnceAndLookupsSkipDestroyed) {
    SceneObject& o = CreateObject("A");
    Recorder& r = AddRecorder(o, "a");
    Ref<SceneObject> ro(o);
    Ref<Recorder> rr(r);
    Ref<Transform> rt(o.GetTransform());
    Destroy(r);
    EXPECT_FALSE(rr);
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(ro);
    // Destroying the object also makes the handle to its transform read as missing.
    Destroy(o);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rt);
    EXPECT_TRUE(ro.WasDestroyed());
    world.Step(0.1f);
    // The slot may be reused by a new object; the old handle stays missing.
    SceneObject& fresh = CreateObject("B");
    EXPECT_FALSE(ro);
    EXPECT_EQ(ro.Get(), nullptr);
    EXPECT_TRUE(Ref<SceneObject>(fresh));
}

TEST_F(ObjectsTest, DestructionDuringUpdateStopsFurtherCalls) {
    SceneObject& a = CreateObject("A");
    SceneObject& b = CreateObject("B");
    auto& killer = a.AddComponent<Killer>();
    Recorder& victim = AddRecorder(b, "b"); // updates after the killer
    killer.victim = Ref<Component>(&victim);
    killer.destroySelf = true;
    world.Step(0.1f);
    // b was destroyed before its turn: Start ran (pending starts come first) but not Update.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.Awake", "b.OnEnable", "b.Start", "b.OnDisable", "b.OnDestroy"}));
    // Only the component on B was destroyed, so B itself remains while A is gone.
    EXPECT_EQ(world.ActiveScene()->ObjectCount(), 1u);
    world.Step(0.1f);
    // B still has its transform, so transforms are not counted here.
    EXPECT_EQ(world.AllComponents().size(), 0u);
}

TEST_F(ObjectsTest, DestroyingParentDestroysChildren) {
    SceneObject& p = CreateObject("P");
    SceneObject& c = CreateObject("C", &p.GetTransform());
    AddRecorder(c, "c");
    Ref<SceneObject> rc(c);
    // The child's handle goes missing together with the parent, ahead of the step that runs the
    // child's OnDestroy.
    Destroy(p);
    EXPECT_FALSE(rc);
    world.Step(0.1f);
    EXPECT_EQ(g_calls.back(), "c.OnDestroy");
    EXPECT_EQ(world.ActiveScene()->ObjectCount(), 0u);
}

TEST_F(ObjectsTest, LookupsByTypeInParentsAndChildren) {
    SceneObject& root = CreateObject("Root");
    SceneObject& a = CreateObject("A", &root.GetTransform());
    SceneObject& a1 = CreateObject("A1", &a.GetTransform());
    SceneObject& b = CreateObject("B", &root.GetTransform());
    Other& inA1 = a1.AddComponent<Other>();
    Other& inB = b.AddComponent<Other>();
    root.AddComponent<Recorder>();
    EXPECT_EQ(root.GetComponentInChildren<Other>(), &inA1); // depth-first, sibling order
    a.SetActive(false);
    // A1 is skipped because its parent is inactive, though its own flag is still set, so the
    // search goes on to B.
    EXPECT_EQ(root.GetComponentInChildren<Other>(), &inB);
    EXPECT_EQ(root.GetComponentInChildren<Other>(true), &inA1);
    EXPECT_EQ(root.GetComponentsInChildren<Other>(false).size(), 1u);
    EXPECT_EQ(root.GetComponentsInChildren<Other>(true).size(), 2u);
    // The search starts at the object itself and goes up: B finds Root's Recorder, and A1 finds
    // its own component once inactive objects are included.
    EXPECT_NE(b.GetComponentInParent<Recorder>(), nullptr);
    EXPECT_EQ(a1.GetComponentInParent<Other>(), nullptr); // inactive objects are skipped
    EXPECT_EQ(a1.GetComponentInParent<Other>(true), &inA1);
    EXPECT_EQ(FindObject("Root/A/A1", true), &a1);
    EXPECT_EQ(FindObject("Root/A/A1"), nullptr);
}

TEST_F(ObjectsTest, ReparentingKeepsWorldPoseAndAppendsLast) {
    SceneObject& p = CreateObject("P");
    p.GetTransform().SetLocalPose({10, 0, 0}, 90, {2, 2, 1});
    SceneObject& q = CreateObject("Q");
    SceneObject& x = CreateObject("X", &p.GetTransform());
    SceneObject& y = CreateObject("Y", &p.GetTransform());
    q.GetTransform().SetPosition({3, 4, 5});
    // To stay at (3, 4) under a parent at (10, 0), turned 90 degrees and scaled by 2, Q needs the
    // local position (2, 3.5): the offset (-7, 4) turns back to (4, 7) and is halved.
    q.GetTransform().SetParent(&p.GetTransform());
    const Vec3 w = q.GetTransform().Position();
    EXPECT_NEAR(w.x, 3, 1e-4);
    EXPECT_NEAR(w.y, 4, 1e-4);
    EXPECT_NEAR(w.z, 5, 1e-4);
    // The parent scales by 2, so Q's local scale has to become 0.5 for this to hold.
    EXPECT_NEAR(q.GetTransform().LossyScale().x, 1, 1e-5);
    EXPECT_EQ(q.GetTransform().GetSiblingIndex(), 2);
    x.GetTransform().SetParent(&p.GetTransform()); // same parent: moves to the end
    // The order is now Y, Q, X.
    EXPECT_EQ(p.GetTransform().GetChild(0), &y.GetTransform());
    EXPECT_EQ(p.GetTransform().GetChild(2), &x.GetTransform());
    p.GetTransform().SetParent(&x.GetTransform()); // a cycle is refused
    EXPECT_EQ(p.GetTransform().Parent(), nullptr);
    // Local pose: x's child at local (1, 0) of p rotated 90 and scaled 2 sits at (10, 2).
    x.GetTransform().SetLocalPosition({1, 0, 0});
    EXPECT_NEAR(x.GetTransform().Position().x, 10, 1e-4);
    EXPECT_NEAR(x.GetTransform().Position().y, 2, 1e-4);
    // The inverse takes (10, 2) back to the local (1, 0).
    const Vec3 back = p.GetTransform().InverseTransformPoint(x.GetTransform().Position());
    EXPECT_NEAR(back.x, 1, 1e-4);
}

TEST_F(ObjectsTest, EachSceneHasAMainCameraSlotThatForgetsADestroyedCamera) {
    SceneObject& cam = CreateObject("Camera");
    Other& camera = cam.AddComponent<Other>();
    Scene& other = world.CreateScene("Other");
    // CreateScene leaves the first scene active, so the slot is set there and the other scene's
    // stays empty.
    world.ActiveScene()->SetMainCamera(&camera);
    EXPECT_EQ(world.ActiveScene()->MainCamera(), &camera);
    EXPECT_EQ(other.MainCamera(), nullptr);
    Destroy(cam);
    // No step has run yet: the slot reads empty as soon as the camera's object is destroyed.
    EXPECT_EQ(world.ActiveScene()->MainCamera(), nullptr);
}

TEST_F(ObjectsTest, CachedWorldPoseFollowsAncestorChanges) {
    SceneObject& a = CreateObject("A");
    SceneObject& b = CreateObject("B", &a.GetTransform());
    SceneObject& c = CreateObject("C", &b.GetTransform());
    c.GetTransform().SetLocalPosition({1, 0, 0});
    EXPECT_NEAR(c.GetTransform().Position().x, 1, 1e-5); // caches c, b and a
    const uint64_t stamp = c.GetTransform().ChangeStamp();
    a.GetTransform().SetLocalPosition({5, 0, 0});
    // Moving A alone raises C's stamp, even before C's position is read again.
    EXPECT_GT(c.GetTransform().ChangeStamp(), stamp);
    // Each read caches the pose again, so every change below has to make it stale anew. Here x is
    // 5 + 1 = 6, and once B is scaled it is 5 + 2 * 1 = 7.
    EXPECT_NEAR(c.GetTransform().Position().x, 6, 1e-5);
    b.GetTransform().SetLocalScale({2, 2, 1});
    EXPECT_NEAR(c.GetTransform().Position().x, 7, 1e-5);
    a.GetTransform().SetLocalRotation(90);
    // C lies 2 from A along x; the quarter turn moves that onto y, giving (5, 2).
    EXPECT_NEAR(c.GetTransform().Position().x, 5, 1e-4);
    EXPECT_NEAR(c.GetTransform().Position().y, 2, 1e-4);
    EXPECT_NEAR(c.GetTransform().Rotation(), 90, 1e-5);
}

TEST_F(ObjectsTest, InstantiateCopiesSettingsAndRemapsInnerReferences) {
    ComponentRegistry::Register<Linked>("Linked");
    SceneObject& outside = CreateObject("Outside");
    SceneObject& tmpl = CreateObject("Tmpl");
    SceneObject& child = CreateObject("Child", &tmpl.GetTransform());
    child.SetLayer(8);
    auto& l = tmpl.AddComponent<Linked>();
    l.number = 7;
    l.child = Ref<SceneObject>(child);
    l.outside = Ref<SceneObject>(outside);
    tmpl.GetTransform().SetLocalPosition({1, 2, 3});

    // Copies the whole tree under the template. A handle to an object inside the tree must lead to
    // its copy, while one to an object outside keeps its target.
    SceneObject& copy = Instantiate(tmpl);
    auto* lc = copy.GetComponent<Linked>();
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(lc->number, 7);
    ASSERT_EQ(copy.GetTransform().ChildCount(), 1);
    SceneObject& copiedChild = copy.GetTransform().GetChild(0)->Object();
    EXPECT_EQ(lc->child.Get(), &copiedChild);
    EXPECT_EQ(lc->outside.Get(), &outside);
    EXPECT_EQ(copiedChild.Layer(), 8);
    EXPECT_EQ(copy.GetTransform().LocalPosition(), Vec3(1, 2, 3));
    EXPECT_NE(&copy, &tmpl);
}

} // namespace

// Other is not registered in these tests, so its name comes from the C++ type, found through a
// plain Component reference. Types from the unnamed namespace stay visible after it closes, and
// the expected text includes that namespace as a demangled name spells it.
TEST_F(ObjectsTest, AnUnregisteredComponentNamesItsCppTypeNotItsMangledName) {
    SceneObject& o = CreateObject("A");
    Component& c = o.AddComponent(std::make_unique<Other>());
    EXPECT_EQ(c.TypeName(), "(anonymous namespace)::Other");
}
