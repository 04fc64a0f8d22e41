/*
 * Loads scenes from JSON text and checks that they become live objects with typed fields, resolved
 * references and wired events, and that a failed load leaves the running scene alone. SetUp
 * registers the component types by name, which lets a "type" in the text be matched to a struct
 * whose Reflect lists its keys and operations. LoadTextNow returns a result holding the scene or
 * an error, while the asynchronous calls return an operation that world.Step carries forward.
 * Several tests share kGood, where the Counter object is the target of the events and its hits and
 * last show which listeners ran.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/component_registry.h"
#include "engine/data/scenes.h"

using namespace engine;

namespace {

enum class Kind { Plain, Fancy };

// A plain struct, not a component, that can be read from text because it has its own Reflect. Prop
// holds a list of these, which gives error paths such as Prop.drops[0].onDrop[0].
struct Tagged {
    std::vector<Kind> kinds;
    BoundEvent<> onDrop;
    static void Reflect(StructBuilder<Tagged>& r) { r.Field("kinds", &Tagged::kinds).Field("onDrop", &Tagged::onDrop); }
};

// Only label is registered as a field. Scene text cannot set hits or last, so their values come
// from the three operations alone.
struct Counter : Component {
    int hits = 0;
    float last = 0;
    std::string label;
    void Hit() { ++hits; }
    void Add(int n) { hits += n; }
    void Set(float v) { last = v; }
    static void Reflect(StructBuilder<Counter>& r) {
        r.Field("label", &Counter::label).Op("Hit", &Counter::Hit).Op("Add", &Counter::Add).Op("Set", &Counter::Set);
    }
};

// count, speed, on and kind start with values other than those in kGood, so a field that was not
// read would show up in the test.
struct Prop : Component {
    int count = 3;
    float speed = 1;
    bool on = false;
    Kind kind = Kind::Plain;
    Vec3 offset;
    Color tint;
    LayerMask surfaces;
    std::vector<std::string> names;
    Ref<SceneObject> target;
    Ref<Counter> counter;
    BoundEvent<> onTap;
    BoundEvent<float> onValue;
    std::vector<Tagged> drops;
    bool awakeSawCounter = false;
    // Records whether the reference is already set when Awake runs. Looking at counter after the
    // load could not tell, as it is set by then in either order.
    void Awake() override { awakeSawCounter = static_cast<bool>(counter); }
    static void Reflect(StructBuilder<Prop>& r) {
        r.Field("count", &Prop::count).Field("speed", &Prop::speed).Field("on", &Prop::on).Field("kind", &Prop::kind);
        // The strings are the keys expected in the text and need not match the member names:
        // "Surfaces" fills surfaces and "_target" fills target. Changing a string breaks existing
        // scene text, renaming a member does not.
        r.Field("offset", &Prop::offset).Field("tint", &Prop::tint).Field("Surfaces", &Prop::surfaces);
        r.Field("names", &Prop::names).Field("_target", &Prop::target).Field("counter", &Prop::counter);
        r.Field("onTap", &Prop::onTap).Field("onValue", &Prop::onValue).Field("drops", &Prop::drops);
    }
};

// The count is static so that it can be read after the objects are gone. It also carries over
// between tests, which is why SetUp sets it back to 0.
struct Marker : Component {
    static int destroyed;
    void OnDestroy() override { ++destroyed; }
};
int Marker::destroyed = 0;

class ScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEnum<Kind>({{"Plain", Kind::Plain}, {"Fancy", Kind::Fancy}});
        ComponentRegistry::Register<Counter>("Counter");
        ComponentRegistry::Register<Prop>("Prop");
        ComponentRegistry::Register<Marker>("Marker");
        Marker::destroyed = 0;
    }
    // gtest builds a new fixture, and so a new world, for each test. The Scenes calls and
    // CreateObject are given no world, yet act on this one.
    World world;
};

// References are paths from a root object, such as Shelf/Cup, and a listener adds a component and
// an operation name. The entry for Set has no argument because onValue passes its own float.
const char* kGood = R"({"objects": [
  {"name": "Counter", "components": [{"type": "Counter", "label": "c"}]},
  {"name": "Shelf", "layer": "Floor", "transform": {"position": [1, 2, 3], "rotation": 90, "scale": 2},
   "children": [{"name": "Cup", "active": false}]},
  {"name": "Toy", "components": [{"type": "Prop", "count": 7, "speed": 2.5, "on": true, "kind": "Fancy",
     "offset": [1, 2], "tint": [1, 0.5, 0], "Surfaces": ["Floor", "Arms"], "names": ["a", "b"],
     "_target": "Shelf/Cup", "counter": "Counter",
     "onTap": [{"target": "Counter", "component": "Counter", "operation": "Hit"},
               {"target": "Counter", "component": "Counter", "operation": "Add", "argument": 10}],
     "onValue": [{"target": "Counter", "component": "Counter", "operation": "Set"}],
     "drops": [{"kinds": ["Fancy"], "onDrop": [{"target": "Counter", "component": "Counter", "operation": "Hit"}]}]}]}
]})";

TEST_F(ScenesTest, ReadsFieldsReferencesAndWiresBoundEvents) {
    auto loaded = Scenes::LoadTextNow(kGood, "Good", LoadMode::Single);
    ASSERT_TRUE(loaded) << loaded.error();
    Scene* s = *loaded;
    EXPECT_EQ(world.ActiveScene(), s);
    SceneObject* toy = s->Find("Toy");
    ASSERT_NE(toy, nullptr);
    Prop* p = toy->GetComponent<Prop>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_TRUE(p->on);
    EXPECT_EQ(p->kind, Kind::Fancy);
    // A z that is left out reads as 0; the tint below, with three numbers, gets alpha 1.
    EXPECT_EQ(p->offset, Vec3(1, 2, 0));
    EXPECT_EQ(p->tint, Color(1, 0.5f, 0, 1));
    // Each layer name sets one bit. Floor is layer 8 and Arms layer 9, so the mask is 256 + 512 =
    // 768.
    EXPECT_EQ(p->surfaces.value, (1u << 8) | (1u << 9));
    EXPECT_EQ(p->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p->target.Get(), s->Find("Shelf/Cup"));
    EXPECT_TRUE(p->awakeSawCounter); // references are resolved before Awake
    Counter* c = p->counter.Get();
    ASSERT_NE(c, nullptr);
    // Runs both entries in onTap: Hit adds 1 and Add adds its stored argument 10, so hits goes
    // from 0 to 11.
    p->onTap.Invoke();
    EXPECT_EQ(c->hits, 11);
    p->onValue.Invoke(0.25f);
    EXPECT_FLOAT_EQ(c->last, 0.25f);
    ASSERT_EQ(p->drops.size(), 1u);
    EXPECT_EQ(p->drops[0].kinds, (std::vector<Kind>{Kind::Fancy}));
    p->drops[0].onDrop.Invoke();
    EXPECT_EQ(c->hits, 12);
    SceneObject* shelf = s->Find("Shelf");
    EXPECT_EQ(shelf->Layer(), 8);
    EXPECT_EQ(shelf->GetTransform().LocalScale(), Vec3(2, 2, 2));
    EXPECT_FALSE(s->Find("Shelf/Cup")->ActiveSelf());

    // Run-time listeners come after the scene-data ones and go with their token.
    int runtime = 0;
    ListenerToken tok = p->onTap.AddListener([&] { ++runtime; });
    p->onTap.Invoke();
    p->onTap.RemoveListener(tok);
    p->onTap.Invoke();
    // The listener ran in the first of the two calls only. The scene's own entries ran in both,
    // and with the one onDrop before them hits is 12 + 11 + 11 = 34.
    EXPECT_EQ(runtime, 1);
    EXPECT_EQ(c->hits, 34);

    // A listener whose target is gone is skipped.
    Destroy(c->Object());
    p->onTap.Invoke();
}

// Runs each text as a Single load, which would replace the running scene if it worked. Messages
// are compared by their start, so detail may follow it. The large numbers end differently: 2e999
// overflows even a double and is rejected while parsing, 1e300 fits a double but not the float
// speed, and for count it is no usable int.
TEST_F(ScenesTest, BadFilesFailWithFileObjectAndField) {
    struct Case {
        const char* text;
        ErrorCode code;
        const char* message;
    } cases[] = {
        {R"({"objects": [ {"name": "A", )", ErrorCode::SceneSyntax, "bad.json: syntax error"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", ErrorCode::SceneUnknownType,
         "bad.json: object 'A': Nope: unknown component type"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Prop", "cuont": 1}]}]}]})",
         ErrorCode::SceneUnknownKey, "bad.json: object 'A/B': Prop.cuont: unknown field"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Prop", "count": "three"}]}]})",
         ErrorCode::SceneBadValue, "bad.json: object 'A': Prop.count: expected an integer, got a string"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Prop", "count": 1.5}]}]})", ErrorCode::SceneBadValue,
         "bad.json: object 'A': Prop.count: expected an integer, got 1.5"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Prop", "_target": "Missing/Thing"}]}]})",
         ErrorCode::SceneMissingObject, "bad.json: object 'A': Prop._target: no object at path 'Missing/Thing'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Prop", "counter": "A"}]}]})",
         ErrorCode::SceneMissingComponent, "bad.json: object 'A': Prop.counter: object 'A' has no such component"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Prop", "kind": "Huge"}]}]})",
         ErrorCode::SceneUnknownValue, "bad.json: object 'A': Prop.kind: unknown value 'Huge' (one of: Plain, Fancy)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Prop", "Surfaces": ["Ceiling"]}]}]})",
         ErrorCode::SceneUnknownValue, "bad.json: object 'A': Prop.Surfaces: unknown layer 'Ceiling'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Prop",
            "drops": [{"onDrop": [{"target": "A", "component": "Counter", "operation": "Hit"}]}]}]}]})",
         ErrorCode::SceneMissingComponent,
         "bad.json: object 'A': Prop.drops[0].onDrop[0]: listener target 'A' has no Counter component"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Counter"}, {"type": "Prop",
            "onTap": [{"target": "A", "component": "Counter", "operation": "Jump"}]}]}]})",
         ErrorCode::SceneUnknownValue, "bad.json: object 'A': Prop.onTap[0]: Counter has no operation 'Jump'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Counter"}, {"type": "Prop",
            "onTap": [{"target": "A", "component": "Counter", "operation": "Add"}]}]}]})",
         ErrorCode::SceneBadValue, "bad.json: object 'A': Prop.onTap[0]: operation 'Add' needs an argument"},
        {R"({"objects": [{"name": "A", "colour": 1}]})", ErrorCode::SceneUnknownKey,
         "bad.json: object 'A': unknown key 'colour'"},
        {R"({"objects": [{"name": "A", "transform": {"position": [1]}}]})", ErrorCode::SceneBadValue,
         "bad.json: object 'A': field transform.position: expected [x, y, z]"},
        {R"({"things": []})", ErrorCode::SceneUnknownKey, "bad.json: unknown key 'things'"},
        {R"({"objects": [{"name": "A", "transform": {"position": [2e999, 0]}}]})", ErrorCode::SceneSyntax,
         "bad.json: unreadable"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Prop", "speed": 1e300}]}]})",
         ErrorCode::SceneOutOfRange, "bad.json: object 'A': Prop.speed: number out of range"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Prop", "count": 1e300}]}]})", ErrorCode::SceneBadValue,
         "bad.json: object 'A': Prop.count: expected an integer, got 1e+300"},
    };
    // Has no components, so the count after the loop sees only what the failed loads might have
    // left.
    SceneObject& keep = CreateObject("Keep");
    for (const Case& c : cases) {
        // A new capture for every case, so the count below belongs to this load alone.
        LogCapture log;
        auto loaded = Scenes::LoadTextNow(c.text, "Bad", LoadMode::Single, "bad.json");
        const Error& error = loaded.error();
        EXPECT_EQ(error.code, c.code) << c.text << ": " << error;
        // The message names the file, the object path and the field.
        EXPECT_EQ(error.message.rfind(c.message, 0), 0u) << "got: " << error;
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << error;
        EXPECT_TRUE(Ref<SceneObject>(keep)) << "the running scene stays";
    }
    EXPECT_EQ(world.AllComponents().size(), 0u); // nothing half-built is left behind
}

// Nests 300 objects, each the only child of the one before. Every bracket is closed, so the error
// has to come from a depth limit and not from the syntax.
TEST_F(ScenesTest, DeepNestingFailsInsteadOfExhaustingTheStack) {
    std::string text = "{\"objects\": [";
    for (int i = 0; i < 300; ++i)
        text += "{\"name\": \"n\", \"children\": [";
    for (int i = 0; i < 300; ++i)
        text += "]}";
    text += "]}";
    auto loaded = Scenes::LoadTextNow(text, "Deep", LoadMode::Single, "deep.json");
    EXPECT_EQ(loaded.code(), ErrorCode::SceneTooDeep) << loaded.error();
}

// Follows a load through its two halves: preparation, which stops at 0.9, and activation, which
// waits for permission. The old scene lives until the second half.
TEST_F(ScenesTest, HeldLoadStopsAtNinetyPercentUntilAllowed) {
    SceneObject& old = CreateObject("Old");
    old.AddComponent<Marker>();
    AsyncOperationPtr op = Scenes::LoadTextAsync(kGood, "Next", LoadMode::Single);
    op->SetAllowActivation(false);
    std::vector<std::string> order;
    // The Marker on Old makes destroyed 1 once the old scene is gone, so the callback can tell
    // which came first. Both callbacks write to one list, which checks their order too.
    Scenes::SceneLoaded().Subscribe([&](Scene& s, LoadMode) {
        order.push_back("loaded:" + s.Name() + (Marker::destroyed == 1 ? ":old-gone" : ":old-alive"));
    });
    op->OnCompleted([&](AsyncOperation&) {
        order.push_back(std::string("completed:") + (world.ActiveScene()->Name() == "Next" ? "active" : "not-active"));
    });
    EXPECT_FLOAT_EQ(op->Progress(), 0);
    // One Step is enough when activation is allowed, as the next test shows, so the extra ones
    // prove that the load is being held.
    for (int i = 0; i < 3; ++i)
        world.Step(0.1f);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_TRUE(op->IsReadyToActivate());
    EXPECT_FALSE(op->IsDone());
    EXPECT_TRUE(Ref<SceneObject>(old));
    op->SetAllowActivation(true);
    world.Step(0.1f);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Failed());
    EXPECT_FLOAT_EQ(op->Progress(), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"loaded:Next:old-gone", "completed:active"}));
}

TEST_F(ScenesTest, AdditiveLoadKeepsTheActiveSceneAndUnloadRemovesIt) {
    Scene* first = world.ActiveScene();
    std::string activeAtCompletion;
    AsyncOperationPtr op = Scenes::LoadTextAsync(kGood, "Extra", LoadMode::Additive);
    // Takes the name inside the callback, since the question is which scene is active at that
    // moment.
    op->OnCompleted([&](AsyncOperation&) { activeAtCompletion = world.ActiveScene()->Name(); });
    world.Step(0.1f);
    ASSERT_TRUE(op->IsDone());
    EXPECT_EQ(activeAtCompletion, first->Name());
    Scene* extra = Scenes::GetByName("Extra");
    ASSERT_NE(extra, nullptr);
    // Extra is made active first, so that unloading it has to hand the role back to the scene that
    // remains.
    Scenes::SetActive(*extra);
    EXPECT_EQ(Scenes::Active(), extra);
    AsyncOperationPtr un = Scenes::UnloadAsync(*extra);
    world.Step(0.1f);
    EXPECT_TRUE(un->IsDone());
    EXPECT_EQ(Scenes::GetByName("Extra"), nullptr);
    EXPECT_EQ(Scenes::Active(), first);
}

// A scene that adds itself (a switch placed in the scene it loads) would copy the whole scene on every tap.
TEST_F(ScenesTest, AddingASceneThatIsLoadedAlreadyIsRefusedWithOneLine) {
    // Both requests come before a Step, when no scene called Extra exists yet. The second must
    // still lose, so the check has to cover pending loads as well as loaded scenes.
    AsyncOperationPtr first = Scenes::LoadTextAsync(kGood, "Extra", LoadMode::Additive);
    AsyncOperationPtr same = Scenes::LoadTextAsync(kGood, "Extra", LoadMode::Additive); // same frame, still pending
    world.Step(0.1f);
    EXPECT_FALSE(first->Failed());
    EXPECT_EQ(same->Code(), ErrorCode::SceneAlreadyLoaded) << same->Error();
    ASSERT_NE(Scenes::GetByName("Extra"), nullptr);
    const size_t objects = Scenes::GetByName("Extra")->ObjectCount();
    LogCapture log;
    for (int tap = 0; tap < 3; ++tap) {
        AsyncOperationPtr again = Scenes::LoadTextAsync(kGood, "Extra", LoadMode::Additive);
        world.Step(0.1f);
        EXPECT_TRUE(again->IsDone() && again->Failed());
        EXPECT_EQ(again->Code(), ErrorCode::SceneAlreadyLoaded) << again->Error();
        world.Step(0.1f); // taps frames apart
    }
    EXPECT_EQ(Scenes::GetByName("Extra")->ObjectCount(), objects);
    EXPECT_EQ(log.Count(LogLevel::Error), 3u); // one line a tap
    int extras = 0;
    for (Scene* s : world.LoadedScenes())
        extras += s->Name() == "Extra";
    EXPECT_EQ(extras, 1);
}

// Three requests that fail for different reasons are finished by one Step. A failed operation
// still counts as done, so a caller waiting on IsDone must also look at Failed.
TEST_F(ScenesTest, FailedAsyncLoadCompletesWithAnErrorAndKeepsTheScene) {
    SceneObject& keep = CreateObject("Keep");
    LogCapture log;
    AsyncOperationPtr bad = Scenes::LoadTextAsync(R"({"objects": [{"components": [{"type": "Nope"}]}]})", "Bad",
                                                  LoadMode::Single, "bad.json");
    AsyncOperationPtr missing = Scenes::LoadAsync("NoSuchScene");
    // A name that climbs out through parent folders gets the same code as a name that does not
    // exist.
    AsyncOperationPtr refused = Scenes::LoadAsync("../../etc/passwd");
    world.Step(0.1f);
    for (auto& op : {bad, missing, refused}) {
        EXPECT_TRUE(op->IsDone());
        EXPECT_TRUE(op->Failed());
    }
    EXPECT_EQ(bad->Code(), ErrorCode::SceneUnknownType) << bad->Error();
    EXPECT_EQ(missing->Code(), ErrorCode::SceneUnknownName) << missing->Error();
    EXPECT_EQ(refused->Code(), ErrorCode::SceneUnknownName) << refused->Error();
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    EXPECT_TRUE(Ref<SceneObject>(keep));
}

// Both objects carry a Marker: a count of 1 means that Local alone was destroyed, 2 would mean
// that Manager went with it.
TEST_F(ScenesTest, PersistentObjectsSurviveSingleLoads) {
    SceneObject& manager = CreateObject("Manager");
    manager.AddComponent<Marker>();
    KeepAcrossLoads(manager);
    SceneObject& local = CreateObject("Local");
    local.AddComponent<Marker>();
    ASSERT_TRUE(Scenes::LoadTextNow(kGood, "A"));
    EXPECT_TRUE(Ref<SceneObject>(manager));
    EXPECT_EQ(Marker::destroyed, 1);
    EXPECT_EQ(FindObject("Manager"), &manager);
    ASSERT_TRUE(Scenes::LoadTextNow(kGood, "B"));
    EXPECT_TRUE(Ref<SceneObject>(manager));
    EXPECT_EQ(world.LoadedScenes().size(), 1u);
}

// The text has the same form as a scene, but the result is its root object, built under the given
// transform.
TEST_F(ScenesTest, InstantiateTextBuildsUnderAParent) {
    SceneObject& parent = CreateObject("Parent");
    auto instantiated =
        Scenes::InstantiateText(R"({"objects": [{"name": "Made", "components": [{"type": "Counter", "label": "x"}]}]})",
                                &parent.GetTransform());
    ASSERT_TRUE(instantiated) << instantiated.error();
    SceneObject* made = *instantiated;
    EXPECT_EQ(made->GetTransform().Parent(), &parent.GetTransform());
    EXPECT_EQ(made->GetComponent<Counter>()->label, "x");
    EXPECT_TRUE(made->ActiveInHierarchy());
}

} // namespace
