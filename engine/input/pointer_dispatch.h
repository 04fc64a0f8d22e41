// Pointer dispatch: turns the frame's raw pointer events into handler calls, in the World's Input phase.
//   press: enter (touch-down enters too), then down bubbled to the nearest object with a handler;
//   move: enter/exit, drag start once past DragThreshold() pixels from the press, then a drag step per move; a
//   press held by another object than the drag target is released at drag start and can no longer click;
//   release: up to the pressed object wherever the pointer is, click when released over that same handler and
//   still eligible, drop to the handler under the pointer, drag end to the drag target, then exits (the
//   pointer is gone). The drag target is the drag handler of what the press hit; it shows as pointerDrag from
//   drag start on and never changes during the drag. Hover is re-tested every frame for pointers without events.
// Hits go to UI first (SetUiHitTester), then to the world collider drawn on top (SetDrawRanker: sorting layer,
// order), then nearest in depth, then placed last, then earliest created. Where touch areas are padded beyond what
// they draw, a press that meets the top one's padding alone goes to another touch target whose drawn art is under
// it, else to the one whose centre is nearest (see NearerCentre). Several pointers work at once, each with its own
// data.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "engine/core/input_queue.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/pointer_events.h"
#include "engine/core/world.h"

namespace engine {

class Collider2D;

// Higher draws on top: sorting layer position first, then order in layer; `placed` breaks ties left after depth.
struct DrawRank {
    int layer = 0;
    int order = 0;
    std::uint64_t placed = 0;
    auto operator<=>(const DrawRank&) const = default;
};

// What a touch target draws (its visible sprites and skeletons, not those of touch targets below it): the union of
// their world bounds, and whether one of them lies under a world point.
struct TouchArt {
    bool any = false;
    bool covers = false;
    Rect bounds;
};
TouchArt ArtOf(SceneObject& target, Vec2 worldPoint);

class PointerDispatch : public WorldExtension {
public:
    using UiHitTester = std::function<SceneObject*(Vec2 screen)>;
    using DrawRanker = std::function<std::optional<DrawRank>(const SceneObject&)>;

    explicit PointerDispatch(World& world);
    ~PointerDispatch() override;

    // Seams the UI and drawing layers fill; process-wide. Defaults: no UI, every object ranks as `fallback`.
    static void SetUiHitTester(UiHitTester tester);
    static void SetDrawRanker(DrawRanker ranker, DrawRank fallback = {});

    void SetDragThreshold(float pixels) { dragThreshold_ = pixels; }
    float DragThreshold() const { return dragThreshold_; }
    // Physics layers that pointer hits consider (default: all but "Ignore Raycast").
    void SetEventMask(LayerMask mask) { eventMask_ = mask; }
    // Sees every pointer event before the game does; true takes it (something drawn over the game, such as a
    // full-screen ad). A taken event, and any pointer event while the application is paused, never reaches the
    // game: a press of that pointer still held ends without a click.
    using PointerFilter = std::function<bool(const InputEvent&)>;
    void SetPointerFilter(PointerFilter filter) { filter_ = std::move(filter); }

    // One frame: every pointer event in order, then the hover re-test. The Input hook calls it.
    void ProcessFrame(const std::vector<InputEvent>& events);
    void Handle(const InputEvent& event);
    void RetestHover();
    // What lies under a screen point now, leaving out colliders in `excludeGroups`.
    RaycastResult RaycastAt(Vec2 screen, std::uint32_t excludeGroups = 0);

    const PointerEventData* Pointer(int pointerId) const;
    bool IsDown(int pointerId) const;
    int DownCount() const;
    // The earliest-pressed pointer still down, else the last position any pointer had.
    Vec2 PrimaryPosition() const;

    // The current world's dispatch (created on first use); null without a world.
    static PointerDispatch* Current();

private:
    struct PointerState {
        PointerEventData data;
        Ref<SceneObject> potentialDrag; // drag handler found at the press, handed to pointerDrag at drag start
        bool down = false;
        bool hadEvent = false;
        std::uint64_t pressSerial = 0;
    };

    PointerState& StateFor(int id, Vec2 position);
    void Refresh(PointerState& p, Vec2 position);
    void Press(PointerState& p);
    void Move(PointerState& p);
    void Release(PointerState& p);
    void Cancel(int pointerId);
    void EnterExit(PointerState& p, SceneObject* newEnter);
    // Whether `c` draws over `best` (none yet when null); when it does, its rank and depth are written.
    bool DrawnOver(Collider2D& c, const Collider2D* best, DrawRank& bestRank, float& bestDepth) const;
    // The hit that takes a press whose top hit is `top`: `top` unless the press meets only its padding.
    Collider2D* NearerCentre(Collider2D& top, Vec2 point, DrawRank& rank, float& depth) const;

    World& world_;
    World::HookId hook_ = 0;
    std::map<int, PointerState> pointers_;
    Vec2 lastPosition_{};
    std::uint64_t pressCounter_ = 0;
    float dragThreshold_ = 10.0f;
    LayerMask eventMask_;
    PointerFilter filter_;
    std::vector<Collider2D*> hits_;                             // scratch of the hit test, kept between frames
    std::vector<Ref<SceneObject>> leaving_;                     // scratch of EnterExit
    std::vector<std::map<int, PointerState>::node_type> spare_; // a released pointer's entry, for the next press
};

// Game-side view of the pointers of the current world.
class Pointers {
public:
    static Vec2 PrimaryPosition();
    // The pointer's own data (its position, its hit), or null when the pointer is not known.
    static const PointerEventData* Pointer(int pointerId);
    static bool IsDown(int pointerId);
    static int DownCount();
};

// Sets up the pointer dispatch for a world (its Input hook). Idempotent.
void InstallPointerInput(World& world);

} // namespace engine
