// The shipped "02_Main" and "05_Room" played headless by a seeded random stream of pointer presses, drags, taps,
// hovers, second-finger taps, key presses, pauses and scene changes. Before every scene change and at the end the
// pointers are lifted, the game settles, and then: each draggable of the scene still exists exactly once, lies
// inside the house and is neither dragging nor on "Dragging"; no error line was logged; no address left the
// game (no OpenURL: random taps never pass the parents' gate); and after a warm-up the
// heap and the number of objects stay flat. Each of 50 fixed seeds is a test, played replayably (no worker
// threads, the services' timers on the frames' time), so a failing seed fails again the same way; two seeds are
// also played with the services on their own threads, as on the desktop. CI plays the first three seeds (and the
// two threaded ones) with a CI-sized stream, DOLLHOUSE_SOAK=full all of them with 200,000 events each;
// DOLLHOUSE_SOAK_EVENTS overrides the size and DOLLHOUSE_SOAK_SEED the first seed; SOAK_DEBUG=1 prints the events
// that led to a draggable staying outside the house. Frames are stepped without a drawing
// device (a drawn frame costs many undrawn ones; the headless front end has its own memory test).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/input_queue.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/physics/collider.h"
#include "engine/platform/clock.h"
#include "engine/platform/open_url.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween.h"
#include "game/ads/admob_ads_manager.h"
#include "game/components.h"
#include "game/house/camera_drag.h"
#include "game/minigames/piano.h"
#include "game/play/audio_manager.h"
#include "game/play/draggable.h"
#include "game/play/event_manager.h"
#include "game/play/game_manager.h"
#include "game/shell/splash.h"
#include "game/shell/transition.h"
#include "services/ads/ad_layout.h"
#include "services/ads/ad_service.h"
#include "tests/fixture.h"
#include "tests/game_singletons.h"
#include "tests/system/heap_in_use.h"
#include "tests/system/system_support.h"
#include "tests/test_settings.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kWidth = 1280, kHeight = 720;
const char* const kScenes[2] = {"02_Main", "05_Room"};

long EnvLong(const char* name, long fallback) {
    const char* v = TestSetting(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

void Walk(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.GetTransform().Children())
        Walk(c->Object(), out);
}

std::vector<SceneObject*> AllObjects(World& world) {
    std::vector<SceneObject*> out;
    std::vector<Scene*> scenes = world.LoadedScenes();
    scenes.push_back(&world.PersistentScene());
    for (Scene* s : scenes)
        for (SceneObject* o : s->RootObjects())
            Walk(*o, out);
    return out;
}

// What one visit of a scene started with: its draggables and the box its other sprites draw in.
struct Visit {
    std::string scene;
    std::vector<Ref<Draggable>> draggables;
    std::map<std::string, int> names;
    Rect house{};
    bool hasHouse = false;
};

// What a run ended with, all of it decided by the seed in a replayable run.
struct Outcome {
    long events = 0, frames = 0, checks = 0, draggingSamples = 0, gateShown = 0;
    size_t objects = 0;
    std::string positions; // each draggable of the house: path, position and what it rests on, a line each
};

// One run of the stream on a world of its own, in a data folder of its own. A replayable run has no worker
// threads and runs the services' timers on the frames' time (see MainQueue), so a seed gives the same game
// every time; otherwise the services complete on their own threads, as they do on the desktop.
class Soak {
public:
    Soak(const std::string& tag, bool replayable) {
        dir_ = fs::temp_directory_path() / ("dollhouse-soak-" + std::to_string(::getpid()) + "-" + tag);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_ / "data");
        if (replayable) {
            SetThreadsAvailable(false);
            MainQueue::UseFrameClock(true);
        }
        MainQueue::Clear();
        services::ads::AdService::SetDefault(nullptr); // the next is made fresh, in this run's threading mode
        Clock::SetFixed(kFixedDate);                   // the parents' gate asks about the same year every run
        system_support::PrepareLaunch((dir_ / "data").string(), kWidth, kHeight);
        world_ = std::make_unique<World>();
    }
    ~Soak() {
        world_.reset();
        services::ads::AdService::SetDefault(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Soak(const Soak&) = delete;
    Soak& operator=(const Soak&) = delete;

    // Plays `total` events of the stream of `seed` and checks the game all along; the outcome is complete only
    // when no check failed.
    void Play(long seed, long total, Outcome& outcome);

private:
    static constexpr int64_t kFixedDate = 1798761600; // 2027-01-01
    static bool HasFatalFailure() { return ::testing::Test::HasFatalFailure(); }
    static bool HasFailure() { return ::testing::Test::HasFailure(); }

    // How many objects of each path the loaded scenes hold, the scene's name first.
    std::map<std::string, int> Census() {
        std::map<std::string, int> out;
        for (SceneObject* o : AllObjects(*world_))
            ++out[(o->Scene() ? o->Scene()->Name() : std::string("?")) + ":" + o->Path()];
        return out;
    }
    // The paths whose count changed, the first few of them.
    static std::string CensusChange(const std::map<std::string, int>& before, const std::map<std::string, int>& after) {
        std::map<std::string, int> delta;
        for (const auto& [path, n] : before)
            delta[path] -= n;
        for (const auto& [path, n] : after)
            delta[path] += n;
        std::string out;
        int shown = 0;
        for (const auto& [path, n] : delta)
            if (n != 0 && shown++ < 40)
                out += "\n  " + std::string(n > 0 ? "+" : "") + std::to_string(n) + " " + path;
        return out.empty() ? std::string("the same paths") : out;
    }

    // Where the draggables of the scene are and what each rests on, exactly.
    std::string Positions() const {
        std::string out;
        char line[96];
        for (const Ref<Draggable>& r : visit_.draggables)
            if (const Draggable* d = r.Get()) {
                const Vec3 p = d->GetTransform().Position();
                std::snprintf(line, sizeof line, " %a %a ", static_cast<double>(p.x), static_cast<double>(p.y));
                const Transform* parent = d->GetTransform().Parent();
                out += d->Object().Path() + line + (parent ? parent->Object().Path() : std::string("-")) + "\n";
            }
        return out;
    }

    void Frame() {
        world_->Step(kStep);
        ++frames_;
        errors_ += log_.Count(LogLevel::Error);
        for (const LogLine& l : log_.Lines())
            openUrls_ += l.text.rfind("OpenURL", 0) == 0 ? 1 : 0;
        const ExitGate* gate = ExitGate::Instance.Get();
        const bool gateOpen = gate && gate->IsOpen();
        gateShown_ += gateOpen && !gateWasOpen_ ? 1 : 0;
        gateWasOpen_ = gateOpen;
        if (errors_ && firstError_.empty())
            for (const LogLine& l : log_.Lines())
                if (l.level == LogLevel::Error) {
                    firstError_ = l.text;
                    break;
                }
        log_.Clear();
        if (Scenes::Active() != seenScene_)
            Begin();
        if (ActiveName() == kScenes[1])
            visitedRoom_ = true;
        if (debug_ && visit_.hasHouse && !reported_)
            for (const Ref<Draggable>& r : visit_.draggables)
                if (Draggable* d = r.Get()) {
                    const Vec3 p = d->GetTransform().Position();
                    const Rect& h = visit_.house;
                    const bool out = !Carried(*d) && (p.x < h.x - 0.5f || p.x > h.x + h.width + 0.5f ||
                                                      p.y < h.y - 0.5f || p.y > h.y + h.height + 0.5f);
                    auto& trail = trail_[d->InstanceId()];
                    trail.push_back(std::to_string(frames_) + " (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                                    ") parent " +
                                    (d->GetTransform().Parent() ? d->GetTransform().Parent()->Object().Name() : "-") +
                                    (d->IsDragging() ? " dragging" : "") + (d->goToTwee.IsActive() ? " tween" : ""));
                    if (trail.size() > 90)
                        trail.erase(trail.begin());
                    long& since = outside_[d->InstanceId()];
                    if (!out) {
                        since = 0;
                    } else if (!since) {
                        since = frames_;
                        recentAt_[d->InstanceId()] = recent_;
                        trailAt_[d->InstanceId()] = trail;
                        if (Camera* cam = Camera::Main())
                            recentAt_[d->InstanceId()].push_back(
                                "camera x " + std::to_string(cam->GetTransform().Position().x) + " parent " +
                                (d->GetTransform().Parent() ? d->GetTransform().Parent()->Object().Path()
                                                            : std::string("-")));
                    } else if (frames_ - since > 120) {
                        reported_ = true;
                        std::printf("debug: since frame %ld %s at (%g, %g), house x %g..%g y %g..%g; events before:\n",
                                    since, d->Object().Path().c_str(), p.x, p.y, h.x, h.x + h.width, h.y,
                                    h.y + h.height);
                        for (const std::string& e : recentAt_[d->InstanceId()])
                            std::printf("  %s\n", e.c_str());
                        for (const std::string& e : trailAt_[d->InstanceId()])
                            std::printf("  trail %s\n", e.c_str());
                        if (Camera* cam = Camera::Main())
                            std::printf("camera at %g, size %g\n", cam->GetTransform().Position().x,
                                        cam->OrthographicSize());
                    }
                }
        if ((frames_ & 15) == 0)
            for (const Ref<Draggable>& r : visit_.draggables)
                if (Draggable* d = r.Get(); d && d->IsDragging()) {
                    ++draggingSamples_;
                    break;
                }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    std::string ActiveName() const {
        Scene* s = Scenes::Active();
        return s ? s->Name() : std::string();
    }

    // Snapshot of the scene just entered.
    void Begin() {
        seenScene_ = Scenes::Active();
        visit_ = Visit{};
        // The debug trails are of this visit's draggables only, so a long debug run holds no more than a short one.
        outside_.clear();
        trail_.clear();
        trailAt_.clear();
        recentAt_.clear();
        visit_.scene = ActiveName();
        for (SceneObject* o : AllObjects(*world_)) {
            if (auto* d = o->GetComponent<Draggable>()) {
                visit_.draggables.emplace_back(d);
                ++visit_.names[o->Path()];
            }
        }
        // The house: everything that is not carried about, drawn or solid.
        for (SceneObject* o : AllObjects(*world_)) {
            if (o->GetComponentInParent<Draggable>())
                continue;
            Rect b;
            if (auto* r = o->GetComponent<SpriteRenderer>(); r && r->WorldBounds(b)) {
                Extend({b.x, b.y});
                Extend({b.x + b.width, b.y + b.height});
            }
            if (auto* c = o->GetComponent<BoxCollider2D>()) {
                const Vec2 half = c->Size() * 0.5f, at = c->Offset();
                for (float sx : {-1.0f, 1.0f})
                    for (float sy : {-1.0f, 1.0f})
                        Extend(o->GetTransform().TransformPoint({at.x + sx * half.x, at.y + sy * half.y, 0}).XY());
            }
        }
    }
    void Extend(Vec2 p) {
        Rect& h = visit_.house;
        if (!visit_.hasHouse) {
            h = {p.x, p.y, 0, 0};
            visit_.hasHouse = true;
            return;
        }
        const float x0 = std::min(h.x, p.x), y0 = std::min(h.y, p.y);
        const float x1 = std::max(h.x + h.width, p.x), y1 = std::max(h.y + h.height, p.y);
        h = {x0, y0, x1 - x0, y1 - y0};
    }

    void LiftPointers() {
        for (int id = 0; id < 2; ++id)
            if (down_[id]) {
                InputQueue::Push(InputEvent::Up(last_[id], id));
                down_[id] = false;
                Frame();
            }
    }

    // Lifts every pointer, lets falls and tweens finish, and checks the scene's draggables and the log.
    void Settle(const std::string& when) {
        LiftPointers();
        if (world_->Paused()) {
            InputQueue::Push(InputEvent::Of(InputEvent::Type::Resume));
            Frame();
        }
        Frames(90);
        ++checks_;
        std::map<std::string, int> names;
        for (SceneObject* o : AllObjects(*world_))
            if (o->GetComponent<Draggable>())
                ++names[o->Path()];
        mostDraggables_ = std::max(mostDraggables_, visit_.draggables.size());
        for (const Ref<Draggable>& ref : visit_.draggables) {
            Draggable* d = ref.Get();
            ASSERT_NE(d, nullptr) << when << ": a draggable of " << visit_.scene << " was destroyed";
            const std::string path = d->Object().Path();
            EXPECT_FALSE(d->IsDragging()) << when << ": " << path << " is still dragging";
            for (SpriteRenderer* r : d->GetComponentsInChildren<SpriteRenderer>(true)) {
                EXPECT_NE(r->SortingLayerName(), "Dragging") << when << ": " << r->Object().Path();
            }
            if (auto* m = d->GetComponent<MeshRenderer>()) {
                EXPECT_NE(m->SortingLayerName(), "Dragging") << when << ": " << path;
            }
            if (visit_.hasHouse) {
                // What rides on another draggable (food in a mouth, a toy in a hand) goes where its holder goes,
                // and may stick out past the walls with it: the outermost holder must stay in the house.
                const Vec3 p = Outermost(*d).GetTransform().Position();
                const Rect& h = visit_.house;
                EXPECT_TRUE(p.x >= h.x - 0.5f && p.x <= h.x + h.width + 0.5f && p.y >= h.y - 0.5f &&
                            p.y <= h.y + h.height + 0.5f)
                    << when << ": " << path << " at (" << p.x << ", " << p.y << ") is outside the house (x " << h.x
                    << " to " << h.x + h.width << ", y " << h.y << " to " << h.y + h.height << "), on "
                    << (Outermost(*d).GetTransform().Parent() ? Outermost(*d).GetTransform().Parent()->Object().Path()
                                                              : std::string("nothing"));
            }
        }
        size_t total = 0;
        for (const auto& [name, n] : names)
            total += static_cast<size_t>(n);
        EXPECT_EQ(total, visit_.draggables.size()) << when << ": draggables in " << visit_.scene;
        EXPECT_EQ(errors_, 0u) << when << ": first error line: " << firstError_;
    }

    void ChangeScene(const std::string& name) {
        if (Transition* t = Transition::Instance.Get()) {
            t->TransitionScene(name);
            // Until the scene is in and the cover has risen again; a change already under way (a door that a
            // lifted finger opened) joins this one.
            for (int i = 0; i < 900 && (ActiveName() != name || Changing()); ++i)
                Frame();
        } else {
            auto loaded = Scenes::LoadNow(name, LoadMode::Single);
            ASSERT_TRUE(loaded) << loaded.error();
            Frame();
        }
        ASSERT_EQ(ActiveName(), name);
    }

    static bool Changing() {
        const Transition* t = Transition::Instance.Get();
        return t && t->CurrentPhase() != Transition::Phase::Idle;
    }

    Vec2 RandomPoint() {
        std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight);
        return {x(rng_), y(rng_)};
    }
    static Draggable& Outermost(Draggable& d) {
        Draggable* top = &d;
        for (Transform* t = d.GetTransform().Parent(); t; t = t->Parent())
            if (auto* o = t->Object().GetComponent<Draggable>())
                top = o;
        return *top;
    }
    // Dragged, or riding on something dragged.
    static bool Carried(const Draggable& d) {
        for (const Transform* t = &d.GetTransform(); t; t = t->Parent())
            if (const auto* o = t->Object().GetComponent<Draggable>(); o && o->IsDragging())
                return true;
        return false;
    }

    // Where a finger takes hold of a draggable: its collider's centre.
    static Vec3 Grip(Draggable& d) {
        const Collider2D* c = d.GetComponent<Collider2D>();
        return d.GetTransform().TransformPoint(c ? Vec3(c->Offset().x, c->Offset().y, 0) : Vec3());
    }

    // A full-screen ad takes every tap until its close button is tapped, as a child soon learns to.
    static bool AdOnShow() { return services::ads::AdService::Default()->ShownFullScreen().has_value(); }
    static Vec2 AdCloseButton() {
        const services::ads::PixelRect b = services::ads::LayoutFullScreen(kWidth, kHeight).closeButton;
        return {b.x + b.w / 2, kHeight - (b.y + b.h / 2)}; // the layout's y runs down from the top
    }

    // A point on a draggable in view when there is one, else anywhere.
    Vec2 Target() {
        Camera* cam = Camera::Main();
        std::vector<Vec2> inView;
        for (const Ref<Draggable>& r : visit_.draggables)
            if (Draggable* d = r.Get(); cam && d && d->Object().ActiveInHierarchy()) {
                const Vec2 p = cam->WorldToScreenPoint(Grip(*d)).XY();
                if (p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight)
                    inView.push_back(p);
            }
        if (inView.empty())
            return RandomPoint();
        return inView[std::uniform_int_distribution<size_t>(0, inView.size() - 1)(rng_)];
    }

    void Push(InputEvent e) {
        if (e.type == InputEvent::Type::PointerDown)
            down_[e.pointerId] = true;
        if (e.type == InputEvent::Type::PointerUp)
            down_[e.pointerId] = false;
        if (e.type != InputEvent::Type::KeyDown && e.type != InputEvent::Type::Pause &&
            e.type != InputEvent::Type::Resume)
            last_[e.pointerId] = e.position;
        if (debug_) {
            static const char* const kinds[] = {"down", "move", "up", "key", "pause", "resume", "quit"};
            recent_.push_back(std::to_string(frames_) + " " + kinds[static_cast<int>(e.type)] + " id" +
                              std::to_string(e.pointerId) + " (" + std::to_string(e.position.x) + ", " +
                              std::to_string(e.position.y) + ") " + e.key);
            if (recent_.size() > 60)
                recent_.erase(recent_.begin());
        }
        InputQueue::Push(std::move(e));
        ++events_;
    }

    // One step of the stream: a few events and the frames they take.
    void RandomStep() {
        const int roll = std::uniform_int_distribution<int>(0, 999)(rng_);
        if (roll < 350) { // a drag, mostly from a draggable, ending anywhere (off screen now and then)
            Vec2 from = roll < 280 ? Target() : RandomPoint();
            Vec2 to = RandomPoint();
            if (roll % 17 == 0)
                to = {to.x * 1.3f - 0.15f * kWidth, to.y * 1.3f - 0.15f * kHeight};
            const int steps = std::uniform_int_distribution<int>(1, 40)(rng_);
            Push(InputEvent::Down(from));
            Frame();
            for (int i = 1; i <= steps; ++i) {
                Push(InputEvent::Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps))));
                if (roll % 23 == 0 && i == steps / 2) { // a second finger taps mid-drag
                    const Vec2 p = RandomPoint();
                    Push(InputEvent::Down(p, 1));
                    Frame();
                    Push(InputEvent::Up(p, 1));
                }
                Frame();
            }
            if (roll % 29 != 0) { // else the finger stays down into the next step
                Push(InputEvent::Up(to));
                Frame();
            }
        } else if (roll < 600) { // a tap, on a draggable or anywhere, or on the close button of an ad on show
            LiftPointers();
            const Vec2 p = roll < 400 && AdOnShow() ? AdCloseButton() : roll < 450 ? Target() : RandomPoint();
            Push(InputEvent::Down(p));
            Frame();
            Push(InputEvent::Up(p));
            Frame();
        } else if (roll < 700) { // hover and stray moves
            Push(InputEvent::Move(RandomPoint()));
            Frame();
        } else if (roll < 780) {
            static const char* const keys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Escape"};
            Push(InputEvent::Key(keys[std::uniform_int_distribution<int>(0, 10)(rng_)]));
            Frame();
        } else if (roll < 800) {
            Push(InputEvent::Of(InputEvent::Type::Pause));
            Frames(std::uniform_int_distribution<int>(1, 30)(rng_));
            Push(InputEvent::Of(InputEvent::Type::Resume));
            Frame();
        } else if (roll < 997) {
            Frames(std::uniform_int_distribution<int>(1, 20)(rng_));
        } else {
            sceneChange_ = true;
        }
    }

    fs::path dir_;
    std::unique_ptr<World> world_;
    LogCapture log_;
    std::mt19937 rng_;
    Visit visit_;
    Scene* seenScene_ = nullptr;
    bool down_[2] = {false, false};
    Vec2 last_[2];
    bool sceneChange_ = false;
    bool visitedRoom_ = false;
    bool debug_ = TestSetting("SOAK_DEBUG") != nullptr, reported_ = false;
    std::vector<std::string> recent_;
    std::map<uint64_t, long> outside_;
    std::map<uint64_t, std::vector<std::string>> trail_, trailAt_;
    std::map<uint64_t, std::vector<std::string>> recentAt_;
    long events_ = 0, frames_ = 0, checks_ = 0, draggingSamples_ = 0;
    size_t mostDraggables_ = 0;
    size_t errors_ = 0;
    long openUrls_ = 0, gateShown_ = 0;
    bool gateWasOpen_ = false;
    std::string firstError_;
};

void Soak::Play(long seed, long total, Outcome& outcome) {
    rng_.seed(static_cast<unsigned>(seed));
    Random::SetSeed(static_cast<uint64_t>(seed)); // the game's own choices repeat too
    for (const char* s : kScenes)
        ASSERT_TRUE(fs::exists(ContentPath(std::string("scenes/") + s + ".json"))) << s;

    auto loaded = Scenes::LoadNow(kScenes[0], LoadMode::Single);
    ASSERT_TRUE(loaded) << loaded.error();
    Frame();
    Begin();

    // Warm-up: both scenes visited and played once, then the reference for heap and objects in the house.
    const long warmup = std::min<long>(total / 10, 20000);
    size_t heapAtWarmup = 0, objectsAtWarmup = 0;
    std::map<std::string, int> pathsAtWarmup;
    bool warm = false;
    int next = 1;
    while (events_ < total) {
        RandomStep();
        if (HasFatalFailure())
            return;
        const bool due = sceneChange_ || (!warm && events_ >= warmup);
        if (!due)
            continue;
        Settle("before leaving " + ActiveName() + " after " + std::to_string(events_) + " events");
        if (HasFatalFailure() || HasFailure())
            return;
        if (!warm && events_ >= warmup && visitedRoom_ && ActiveName() == kScenes[0]) {
            warm = true;
            heapAtWarmup = HeapInUse();
            objectsAtWarmup = AllObjects(*world_).size();
            pathsAtWarmup = Census();
        }
        sceneChange_ = false;
        ChangeScene(kScenes[next]);
        next ^= 1;
        if (HasFatalFailure())
            return;
    }
    // Settling lifts the fingers, and one lifted on a door opens it: the end is checked once the run is back in
    // the house with nothing under way.
    for (int tries = 0; tries < 3 && (tries == 0 || ActiveName() != kScenes[0]); ++tries) {
        if (ActiveName() != kScenes[0])
            ChangeScene(kScenes[0]);
        if (HasFatalFailure())
            return;
        Settle("at the end");
        for (int i = 0; i < 900 && Changing(); ++i)
            Frame();
    }
    ASSERT_EQ(ActiveName(), kScenes[0]) << "the run does not end in the house";
    ASSERT_TRUE(warm);
    EXPECT_EQ(AllObjects(*world_).size(), objectsAtWarmup)
        << "objects in " << kScenes[0] << "; against the warm-up: " << CensusChange(pathsAtWarmup, Census());
    const size_t heap = HeapInUse();
    const size_t allowed = std::max<size_t>(heapAtWarmup / 10, 4u << 20);
    EXPECT_LE(heap, heapAtWarmup + allowed) << "heap grew from " << heapAtWarmup << " to " << heap << " bytes";
    // The stream must reach the game: with draggables in the scenes, some of its drags lift one.
    if (mostDraggables_ > 0) {
        EXPECT_GT(draggingSamples_, 0);
    }
    // Random taps reach the cross-promotion button and the parents' links, but nothing leaves the game past the
    // parents' gate.
    EXPECT_EQ(openUrls_, 0);
    EXPECT_TRUE(Application::OpenedUrls().empty()) << Application::OpenedUrls().front();
    ::testing::Test::RecordProperty("events", static_cast<int>(events_));
    ::testing::Test::RecordProperty("checks", static_cast<int>(checks_));
    std::printf("soak: seed %ld, %ld events, %ld frames, %ld checks, up to %zu draggables, %ld dragging samples, "
                "parents' gate shown %ld times, heap %zu -> %zu bytes\n",
                seed, events_, frames_, checks_, mostDraggables_, draggingSamples_, gateShown_, heapAtWarmup, heap);
    outcome = {events_, frames_, checks_, draggingSamples_, gateShown_, AllObjects(*world_).size(), Positions()};
}

// One stream per seed: CI plays the first kCiSeeds of them, DOLLHOUSE_SOAK=full all kSeeds with longer streams.
constexpr int kSeeds = 50, kCiSeeds = 3, kThreadedSeeds = 2;
constexpr long kDefaultSeed = 20261223;

bool FullSoak() {
    const char* v = TestSetting("DOLLHOUSE_SOAK");
    return v && std::string(v) == "full";
}

// The first seed is the long-standing one (DOLLHOUSE_SOAK_SEED replaces it); the others are fixed too.
long SeedOf(int index) {
    return index == 0 ? EnvLong("DOLLHOUSE_SOAK_SEED", kDefaultSeed) : 1000003L * index + 17;
}

long EventsPerSeed() {
    return EnvLong("DOLLHOUSE_SOAK_EVENTS", FullSoak() ? 200000 : 25000);
}

class SoakSeeds : public DollhouseTest, public ::testing::WithParamInterface<int> {};
class SoakSeedsWithThreads : public SoakSeeds {};

// Replayable: a failing seed fails the same way when run again, so it can be followed with SOAK_DEBUG.
TEST_P(SoakSeeds, HouseAndRoomStaySoundUnderARandomStream) {
    if (!FullSoak() && GetParam() >= kCiSeeds)
        GTEST_SKIP() << "DOLLHOUSE_SOAK=full plays every seed";
    Soak soak("seed" + std::to_string(GetParam()), true);
    Outcome outcome;
    soak.Play(SeedOf(GetParam()), EventsPerSeed(), outcome);
}

// The desktop's way, services completing on their own threads: the same checks, though a seed's run differs from
// one time to the next.
TEST_P(SoakSeedsWithThreads, HouseAndRoomStaySoundUnderARandomStream) {
    Soak soak("threads" + std::to_string(GetParam()), false);
    Outcome outcome;
    soak.Play(SeedOf(GetParam()), EventsPerSeed(), outcome);
}

class SoakReplay : public DollhouseTest {};

TEST_F(SoakReplay, ASeedPlaysTheSameGameEveryTime) {
    constexpr long kSeed = 1000020, kEvents = 10000;
    Outcome first, second;
    {
        Soak soak("replay1", true);
        soak.Play(kSeed, kEvents, first);
    }
    ASSERT_FALSE(HasFailure());
    ResetState();
    {
        Soak soak("replay2", true);
        soak.Play(kSeed, kEvents, second);
    }
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(first.draggingSamples, 0);
    EXPECT_EQ(first.events, second.events);
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_EQ(first.checks, second.checks);
    EXPECT_EQ(first.draggingSamples, second.draggingSamples);
    EXPECT_EQ(first.gateShown, second.gateShown);
    EXPECT_EQ(first.objects, second.objects);
    EXPECT_EQ(first.positions, second.positions);
}

std::string SeedName(const ::testing::TestParamInfo<int>& info) {
    return "Seed" + std::to_string(info.param);
}
INSTANTIATE_TEST_SUITE_P(Seeds, SoakSeeds, ::testing::Range(0, kSeeds), SeedName);
INSTANTIATE_TEST_SUITE_P(Seeds, SoakSeedsWithThreads, ::testing::Range(0, kThreadedSeeds), SeedName);

} // namespace
