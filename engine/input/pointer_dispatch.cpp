#include "engine/input/pointer_dispatch.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"

namespace engine {
namespace {

struct Seams {
    PointerDispatch::UiHitTester ui;
    PointerDispatch::DrawRanker ranker;
    DrawRank fallback;
};

Seams& TheSeams() {
    static Seams s;
    return s;
}

bool Usable(const SceneObject* o) {
    return o && o->Alive() && o->ActiveInHierarchy();
}

// Calls `call` on every live, active and enabled component of `o` that implements I; true if any did.
template <class I, class F> bool Execute(SceneObject* o, F&& call) {
    if (!Usable(o))
        return false;
    bool any = false;
    // By index over the components present now: a handler may add components (the list may grow and move),
    // and walking it in place keeps a drag step free of heap allocations. Destruction is deferred, so none
    // leaves the list meanwhile.
    const size_t count = o->RawComponents().size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = o->RawComponents()[i].get();
        // A handler may destroy or disable the next one: check each just before its call.
        if (!c->Alive() || !c->IsActiveAndEnabled())
            continue;
        if (auto* h = dynamic_cast<I*>(c)) {
            call(*h);
            any = true;
        }
    }
    return any;
}

template <class I> bool Handles(const SceneObject* o) {
    if (!Usable(o))
        return false;
    for (const auto& c : o->RawComponents())
        if (c->Alive() && c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get()))
            return true;
    return false;
}

// The object itself or its nearest ancestor that has a handler for I.
template <class I> SceneObject* HandlerOf(SceneObject* o) {
    for (SceneObject* at = o; at; at = at->GetTransform().Parent() ? &at->GetTransform().Parent()->Object() : nullptr)
        if (Handles<I>(at))
            return at;
    return nullptr;
}

SceneObject* ParentOf(SceneObject* o) {
    Transform* p = o->GetTransform().Parent();
    return p ? &p->Object() : nullptr;
}

std::string NameOf(const Ref<SceneObject>& r) {
    SceneObject* o = r.Get();
    return o ? "'" + o->Name() + "'" : std::string("none");
}

std::string Fmt(Vec2 v) {
    char b[64];
    std::snprintf(b, sizeof b, "(%.1f, %.1f)", v.x, v.y);
    return b;
}

std::string Fmt(Vec3 v) {
    char b[80];
    std::snprintf(b, sizeof b, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return b;
}

// What a finger presses: the nearest object up from a hit with a handler of the press or of the tap.
SceneObject* TouchTargetOf(SceneObject* o) {
    if (SceneObject* pressed = HandlerOf<IPointerDownHandler>(o))
        return pressed;
    return HandlerOf<IPointerClickHandler>(o);
}

bool IsAncestor(const SceneObject& maybe, SceneObject& of) {
    for (SceneObject* at = ParentOf(&of); at; at = ParentOf(at))
        if (at == &maybe)
            return true;
    return false;
}

// Adds what `o` and its descendants draw to `art`: visible sprites and skeletons, leaving out descendants that
// are touch targets of their own (an item in a hand) and anything switched off.
void CollectArt(SceneObject& o, bool root, Vec2 point, TouchArt& art) {
    if (!o.ActiveInHierarchy() || (!root && (Handles<IPointerDownHandler>(&o) || Handles<IPointerClickHandler>(&o))))
        return;
    for (const auto& c : o.RawComponents()) {
        if (!c->Alive() || !c->IsActiveAndEnabled())
            continue;
        Rect b;
        if (auto* sprite = dynamic_cast<SpriteRenderer*>(c.get())) {
            if (sprite->color.a <= 0 || !sprite->WorldBounds(b))
                continue;
        } else if (auto* mesh = dynamic_cast<MeshRenderer*>(c.get())) {
            if (!mesh->WorldBounds(b))
                continue;
        } else {
            continue;
        }
        art.covers = art.covers || b.Contains(point);
        if (!art.any) {
            art.bounds = b;
            art.any = true;
        } else {
            const float x0 = std::min(art.bounds.x, b.x), y0 = std::min(art.bounds.y, b.y);
            const float x1 = std::max(art.bounds.XMax(), b.XMax()), y1 = std::max(art.bounds.YMax(), b.YMax());
            art.bounds = Rect(x0, y0, x1 - x0, y1 - y0);
        }
    }
    for (Transform* child : o.GetTransform().Children())
        CollectArt(child->Object(), false, point, art);
}

} // namespace

TouchArt ArtOf(SceneObject& target, Vec2 worldPoint) {
    TouchArt art;
    CollectArt(target, true, worldPoint, art);
    return art;
}

std::string PointerEventData::ToString() const {
    return "pointer " + std::to_string(pointerId) + " at " + Fmt(position) + " delta " + Fmt(delta) + " press " +
           Fmt(pressPosition) + " eligibleForClick " + (eligibleForClick ? "true" : "false") + " dragging " +
           (dragging ? "true" : "false") + " enter " + NameOf(pointerEnter) + " press " + NameOf(pointerPress) +
           " drag " + NameOf(pointerDrag) + " hit " + NameOf(pointerCurrentRaycast.gameObject) + " at " +
           Fmt(pointerCurrentRaycast.worldPosition);
}

PointerDispatch::PointerDispatch(World& world) : world_(world) {
    int ignore = Layers::NameToLayer("Ignore Raycast");
    eventMask_.value = ignore >= 0 ? ~(1u << ignore) : 0xffffffffu;
    hook_ = world_.AddPhaseHook(
        FramePhase::Input, [](World& w) { w.Extension<PointerDispatch>().ProcessFrame(InputQueue::FrameEvents()); });
}

PointerDispatch::~PointerDispatch() {
    world_.RemovePhaseHook(hook_);
}

void PointerDispatch::SetUiHitTester(UiHitTester tester) {
    TheSeams().ui = std::move(tester);
}

void PointerDispatch::SetDrawRanker(DrawRanker ranker, DrawRank fallback) {
    TheSeams().ranker = std::move(ranker);
    TheSeams().fallback = fallback;
}

PointerDispatch* PointerDispatch::Current() {
    World* w = World::Current();
    return w ? &w->Extension<PointerDispatch>() : nullptr;
}

void InstallPointerInput(World& world) {
    world.Extension<PointerDispatch>();
}

RaycastResult PointerDispatch::RaycastAt(Vec2 screen, std::uint32_t excludeGroups) {
    RaycastResult r;
    r.screenPosition = screen;
    Camera* cam = Camera::Main();
    Vec3 world{};
    if (cam) {
        world = cam->ScreenToWorldPoint(Vec3{screen.x, screen.y, 0.0f});
        r.worldPosition = Vec3{world.x, world.y, 0.0f};
    }
    const Seams& seams = TheSeams();
    if (seams.ui) {
        if (SceneObject* ui = seams.ui(screen); Usable(ui)) {
            r.gameObject = Ref<SceneObject>(ui);
            r.isUi = true;
            return r;
        }
    }
    if (!cam)
        return r;
    world_.Extension<Physics2DWorld>().OverlapPointAll(world.XY(), eventMask_, excludeGroups, hits_);
    Collider2D* best = nullptr;
    DrawRank bestRank;
    float bestDepth = 0.0f;
    for (Collider2D* c : hits_)
        if (DrawnOver(*c, best, bestRank, bestDepth))
            best = c;
    if (best)
        best = NearerCentre(*best, world.XY(), bestRank, bestDepth);
    if (best) {
        r.gameObject = Ref<SceneObject>(&best->Object());
        r.collider = Ref<Component>(best);
        r.distance = bestDepth;
        r.sortingLayer = bestRank.layer;
        r.sortingOrder = bestRank.order;
    }
    return r;
}

bool PointerDispatch::DrawnOver(Collider2D& c, const Collider2D* best, DrawRank& bestRank, float& bestDepth) const {
    const Seams& seams = TheSeams();
    DrawRank rank = seams.fallback;
    if (seams.ranker)
        if (auto got = seams.ranker(c.Object()))
            rank = *got;
    const Camera* cam = Camera::Main();
    const float depth = c.GetTransform().Position().z - (cam ? cam->GetTransform().Position().z : 0.0f);
    // Results come in creation order, so on a full tie the earlier one stays.
    const auto drawn = [](const DrawRank& d) { return std::pair(d.layer, d.order); };
    const bool tie = drawn(rank) == drawn(bestRank);
    if (best && !(drawn(rank) > drawn(bestRank) || (tie && depth < bestDepth) ||
                  (tie && depth == bestDepth && rank.placed > bestRank.placed)))
        return false;
    bestRank = rank;
    bestDepth = depth;
    return true;
}

Collider2D* PointerDispatch::NearerCentre(Collider2D& top, Vec2 point, DrawRank& rank, float& depth) const {
    SceneObject* target = TouchTargetOf(&top.Object());
    if (!target)
        return &top;
    const TouchArt own = ArtOf(*target, point);
    if (own.covers)
        return &top;
    // The top hit is only the padding of what it belongs to (a touch area that draws nothing is all padding).
    // Another touch target's drawn art under the press takes it (the one drawn on top of those); else the target
    // whose centre (of its art, or of its touch area when it draws nothing) is nearest. What the padded one rests in
    // or on (a fridge round its food) is left out: the padding is there to be pressed over it.
    const auto distance = [point](const TouchArt& a, const Collider2D& c) {
        const Vec2 centre =
            a.any ? a.bounds.Center() : c.GetTransform().LocalToWorld().Apply(Vec3(c.Offset().x, c.Offset().y, 0)).XY();
        const Vec2 d = centre - point;
        return Vec2::Dot(d, d);
    };
    Collider2D* onArt = nullptr;
    DrawRank artRank;
    float artDepth = 0.0f;
    Collider2D* nearest = &top;
    float nearestDistance = distance(own, top);
    for (Collider2D* c : hits_) {
        SceneObject* other = c == &top ? nullptr : TouchTargetOf(&c->Object());
        if (!other || other == target || IsAncestor(*other, *target))
            continue;
        const TouchArt art = ArtOf(*other, point);
        if (art.covers) {
            if (DrawnOver(*c, onArt, artRank, artDepth))
                onArt = c;
        } else if (const float d = distance(art, *c); d < nearestDistance) {
            nearest = c;
            nearestDistance = d;
        }
    }
    if (onArt) {
        rank = artRank;
        depth = artDepth;
        return onArt;
    }
    if (nearest != &top)
        DrawnOver(*nearest, nullptr, rank, depth);
    return nearest;
}

PointerDispatch::PointerState& PointerDispatch::StateFor(int id, Vec2 position) {
    if (!spare_.empty() && !pointers_.contains(id)) {
        auto node = std::move(spare_.back());
        spare_.pop_back();
        node.key() = id;
        node.mapped().data.pointerId = id;
        node.mapped().data.position = position;
        pointers_.insert(std::move(node));
    }
    auto [it, made] = pointers_.try_emplace(id);
    if (made) {
        it->second.data.pointerId = id;
        it->second.data.position = position;
    }
    return it->second;
}

void PointerDispatch::Refresh(PointerState& p, Vec2 position) {
    p.data.delta = position - p.data.position;
    p.data.position = position;
    p.data.pointerCurrentRaycast = RaycastAt(position, p.data.hitExcludeGroups);
    p.hadEvent = true;
    lastPosition_ = position;
}

void PointerDispatch::ProcessFrame(const std::vector<InputEvent>& events) {
    for (auto& [id, p] : pointers_)
        p.hadEvent = false;
    for (const InputEvent& e : events) {
        const bool pointer = e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerMove ||
                             e.type == InputEvent::Type::PointerUp;
        if (pointer) {
            const bool taken = filter_ && filter_(e);
            if (taken || world_.Paused()) {
                Cancel(e.pointerId);
                continue;
            }
        }
        Handle(e);
    }
    RetestHover();
}

void PointerDispatch::Cancel(int pointerId) {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end())
        return;
    if (it->second.down) {
        it->second.data.eligibleForClick = false;
        Release(it->second);
    }
    EnterExit(it->second, nullptr);
    pointers_.erase(it);
}

void PointerDispatch::Handle(const InputEvent& e) {
    switch (e.type) {
    case InputEvent::Type::PointerDown: {
        PointerState& p = StateFor(e.pointerId, e.position);
        if (p.down)
            Release(p); // a lost release: end the old press cleanly first
        PointerState& q = StateFor(e.pointerId, e.position);
        Refresh(q, e.position);
        Press(q);
        break;
    }
    case InputEvent::Type::PointerMove: {
        PointerState& p = StateFor(e.pointerId, e.position);
        Refresh(p, e.position);
        Move(p);
        break;
    }
    case InputEvent::Type::PointerUp: {
        auto it = pointers_.find(e.pointerId);
        if (it == pointers_.end())
            break;
        Refresh(it->second, e.position);
        if (it->second.down)
            Release(it->second);
        EnterExit(it->second, nullptr);
        // The entry is kept for the next press (of any finger), so touches make no allocation once warm.
        auto node = pointers_.extract(e.pointerId);
        if (node && spare_.empty()) {
            std::vector<Ref<SceneObject>> hovered = std::move(node.mapped().data.hovered);
            hovered.clear();
            node.mapped() = PointerState{};
            node.mapped().data.hovered = std::move(hovered); // its buffer too
            spare_.push_back(std::move(node));
        }
        break;
    }
    default:
        break;
    }
}

void PointerDispatch::RetestHover() {
    for (auto& [id, p] : pointers_) {
        if (p.hadEvent)
            continue;
        // The camera may have scrolled under a still finger, or the collider under it switched off.
        p.data.delta = Vec2{};
        p.data.pointerCurrentRaycast = RaycastAt(p.data.position, p.data.hitExcludeGroups);
        EnterExit(p, p.data.pointerCurrentRaycast.Object());
    }
}

void PointerDispatch::Press(PointerState& p) {
    PointerEventData& d = p.data;
    d.eligibleForClick = true;
    d.delta = Vec2{};
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    d.pointerDrag.Reset();
    d.hitExcludeGroups = 0;
    p.down = true;
    p.pressSerial = ++pressCounter_;

    SceneObject* hit = d.pointerCurrentRaycast.Object();
    EnterExit(p, hit);

    SceneObject* pressed = HandlerOf<IPointerDownHandler>(hit);
    if (pressed)
        Execute<IPointerDownHandler>(pressed, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    else
        pressed = HandlerOf<IPointerClickHandler>(hit);

    const double now = world_.UnscaledNow();
    if (pressed && d.lastPress == pressed && now - d.clickTime < 0.3)
        ++d.clickCount;
    else
        d.clickCount = 1;
    d.clickTime = now;
    d.pointerPress = Ref<SceneObject>(pressed);
    d.rawPointerPress = Ref<SceneObject>(hit);
    p.potentialDrag = Ref<SceneObject>(HandlerOf<IDragHandler>(hit));
}

void PointerDispatch::Move(PointerState& p) {
    PointerEventData& d = p.data;
    EnterExit(p, d.pointerCurrentRaycast.Object());
    if (!p.down || !d.IsPointerMoving())
        return;
    if (!d.dragging) {
        SceneObject* target = p.potentialDrag.Get();
        if (!Usable(target))
            return;
        Vec2 moved = d.position - d.pressPosition;
        const float t = dragThreshold_;
        if (d.useDragThreshold && Vec2::Dot(moved, moved) < t * t)
            return;
        d.pointerDrag = p.potentialDrag;
        Execute<IBeginDragHandler>(target, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        d.dragging = true;
        // A press taken by another object than the one now dragged (a button on a scrolling background) ends
        // here: it gets its release now and can no longer count as a click.
        if (SceneObject* pressed = d.pointerPress.Get(); pressed && pressed != target) {
            Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            d.eligibleForClick = false;
            d.pointerPress.Reset();
            d.rawPointerPress.Reset();
        }
    }
    if (SceneObject* target = d.pointerDrag.Get())
        Execute<IDragHandler>(target, [&](IDragHandler& h) { h.OnDrag(d); });
}

void PointerDispatch::Release(PointerState& p) {
    PointerEventData& d = p.data;
    SceneObject* hit = d.pointerCurrentRaycast.Object();
    SceneObject* pressed = d.pointerPress.Get();
    if (pressed)
        Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    SceneObject* clickHandler = HandlerOf<IPointerClickHandler>(hit);
    if (pressed && pressed == clickHandler && d.eligibleForClick)
        Execute<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (d.dragging && d.pointerDrag) {
        if (SceneObject* drop = HandlerOf<IDropHandler>(hit))
            Execute<IDropHandler>(drop, [&](IDropHandler& h) { h.OnDrop(d); });
    }
    d.eligibleForClick = false;
    d.lastPress = d.pointerPress;
    d.pointerPress.Reset();
    d.rawPointerPress.Reset();
    if (d.dragging)
        if (SceneObject* target = d.pointerDrag.Get())
            Execute<IEndDragHandler>(target, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.dragging = false;
    d.pointerDrag.Reset();
    d.hitExcludeGroups = 0;
    p.potentialDrag.Reset();
    p.down = false;
}

void PointerDispatch::EnterExit(PointerState& p, SceneObject* newEnter) {
    PointerEventData& d = p.data;
    if (!Usable(newEnter))
        newEnter = nullptr;
    SceneObject* old = d.pointerEnter.Get();
    if (!newEnter || !old) {
        // Leaving everything (or the old target is gone): every hovered object gets its exit.
        // Swapped with a kept list, so both buffers live on for the next hover.
        std::vector<Ref<SceneObject>> hovered;
        hovered.swap(leaving_);
        hovered.swap(d.hovered);
        for (auto& h : hovered)
            if (SceneObject* o = h.Get())
                Execute<IPointerExitHandler>(o, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
        hovered.clear();
        leaving_.swap(hovered);
        d.pointerEnter.Reset();
        if (!newEnter)
            return;
        old = nullptr;
    }
    if (old == newEnter)
        return;
    // Exits from the old target up to the common ancestor, then enters from the new one up to it.
    SceneObject* common = nullptr;
    for (SceneObject* a = old; a && !common; a = ParentOf(a))
        for (SceneObject* b = newEnter; b; b = ParentOf(b))
            if (a == b) {
                common = a;
                break;
            }
    for (SceneObject* a = old; a && a != common; a = ParentOf(a)) {
        Execute<IPointerExitHandler>(a, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
        std::erase_if(d.hovered, [a](const Ref<SceneObject>& r) { return r.Get() == a || !r; });
    }
    d.pointerEnter = Ref<SceneObject>(newEnter);
    for (SceneObject* b = newEnter; b && b != common; b = ParentOf(b)) {
        Execute<IPointerEnterHandler>(b, [&](IPointerEnterHandler& x) { x.OnPointerEnter(d); });
        d.hovered.push_back(Ref<SceneObject>(b));
    }
}

const PointerEventData* PointerDispatch::Pointer(int id) const {
    auto it = pointers_.find(id);
    return it == pointers_.end() ? nullptr : &it->second.data;
}

bool PointerDispatch::IsDown(int id) const {
    auto it = pointers_.find(id);
    return it != pointers_.end() && it->second.down;
}

int PointerDispatch::DownCount() const {
    int n = 0;
    for (const auto& [id, p] : pointers_)
        n += p.down ? 1 : 0;
    return n;
}

Vec2 PointerDispatch::PrimaryPosition() const {
    const PointerState* first = nullptr;
    for (const auto& [id, p] : pointers_)
        if (p.down && (!first || p.pressSerial < first->pressSerial))
            first = &p;
    return first ? first->data.position : lastPosition_;
}

Vec2 Pointers::PrimaryPosition() {
    PointerDispatch* d = PointerDispatch::Current();
    return d ? d->PrimaryPosition() : Vec2{};
}

const PointerEventData* Pointers::Pointer(int id) {
    PointerDispatch* d = PointerDispatch::Current();
    return d ? d->Pointer(id) : nullptr;
}

bool Pointers::IsDown(int id) {
    PointerDispatch* d = PointerDispatch::Current();
    return d && d->IsDown(id);
}

int Pointers::DownCount() {
    PointerDispatch* d = PointerDispatch::Current();
    return d ? d->DownCount() : 0;
}

} // namespace engine
