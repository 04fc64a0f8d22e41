#include "game/play/draggable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "game/play/arm.h"
#include "game/play/audio_manager.h"
#include "game/play/event_manager.h"
#include "game/play/house_changes.h"
#include "game/play/mouth.h"
#include "game/play/view_band.h"

using engine::Ease;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kMoveSeconds = 0.2f;
constexpr float kDragScale = 1.2f;
constexpr float kSearchRadius = 2.0f;
constexpr float kCharacterDepth = -2.0f;
constexpr float kPoseMargin = 0.15f;

int32_t DraggingLayerId() {
    return engine::SortingLayer::NameToID("Dragging");
}
int32_t CharacterLayerId() {
    return engine::SortingLayer::NameToID("Character");
}

engine::SpriteRenderer* OwnSprite(const engine::SceneObject& o) {
    return o.GetComponent<engine::SpriteRenderer>();
}

// The character component is known by its registered name: play objects need no link to its class.
bool HasCharacter(const engine::SceneObject& o) {
    for (const auto& c : o.RawComponents())
        if (c->Alive() && c->TypeName() == "Character")
            return true;
    return false;
}

// The sprite renderers of `o` and its active descendants, in hierarchy order, leaving out every descendant that is a
// draggable object of its own (an item in a hand): those are re-layered by their own placement.
void CollectOwnSprites(const engine::SceneObject& o, bool root, std::vector<engine::SpriteRenderer*>& out) {
    if (!o.ActiveInHierarchy() || (!root && o.GetComponent<Draggable>()))
        return;
    for (const auto& c : o.RawComponents())
        if (c->Alive())
            if (auto* r = dynamic_cast<engine::SpriteRenderer*>(c.get()))
                out.push_back(r);
    for (engine::Transform* child : o.GetTransform().Children())
        CollectOwnSprites(child->Object(), false, out);
}

const std::vector<InteractionTag>* TagsOf(const engine::SceneObject& o) {
    const auto* tags = o.GetComponent<InteractionsTags>();
    return tags ? &tags->Tags : nullptr;
}

} // namespace

// ---- drop events ----

void Draggable::DropEvent::InvokeDrop(const std::vector<InteractionTag>* filterTags) {
    bool matched = false;
    if (filterTags)
        for (InteractionTag t : *filterTags)
            if (std::find(_filterTags.begin(), _filterTags.end(), t) != _filterTags.end()) {
                matched = true;
                break;
            }
    if (matched != Exclude)
        onDrop.Invoke();
}

// ---- moments ----

void Draggable::Awake() {
    _camera = engine::Camera::Main();
    RebuildSpriteRenderers();
    if (!_meshRenderer)
        _meshRenderer = GetComponent<engine::MeshRenderer>();
    if (_meshRenderer)
        savedMeshLayer_ = _meshRenderer->sortingLayerID;
    _collider = GetComponent<engine::Collider2D>();
    if (const auto* box = dynamic_cast<const engine::BoxCollider2D*>(_collider.Get())) {
        sceneBoxSize_ = box->Size();
        sceneBoxOffset_ = box->Offset();
    }
    isCharacter_ = HasCharacter(Object());
    restingScale_ = GetTransform().LocalScale();
}

void Draggable::OnEnable() {
    // Nothing switches other objects' colliders during a drag: one shown meanwhile is pickable at once.
    EnableCollider();
    UpdateQueryGroup();
}

void Draggable::OnDisable() {
    // Deactivation or destruction mid-drag never delivers the drag end: finish it here so the drag count and the
    // object's own collider come back.
    if (dragging_)
        FinishDrag(true);
}

void Draggable::Start() {
    // A camera later in the scene than this object takes the main-camera slot only when it is enabled.
    if (!_camera)
        _camera = engine::Camera::Main();
    isCharacter_ = HasCharacter(Object());
    UpdateQueryGroup();
    if (!restored_)
        FallOnto();
    // A character's box waits for its pose (Character fits it once the animator has applied one).
    if (!isCharacter_)
        FitTouchArea();
}

bool Draggable::DrawnBounds(engine::Rect& local) const {
    const engine::Affine toLocal = GetTransform().LocalToWorld().Inverse();
    bool any = false;
    const auto add = [&](const engine::Rect& b) {
        if (!any) {
            local = b;
            any = true;
            return;
        }
        const float x0 = std::min(local.x, b.x), y0 = std::min(local.y, b.y);
        const float x1 = std::max(local.XMax(), b.XMax()), y1 = std::max(local.YMax(), b.YMax());
        local = engine::Rect(x0, y0, x1 - x0, y1 - y0);
    };
    engine::Rect b;
    for (const auto& ref : _spriteRenderers) {
        const engine::SpriteRenderer* r = ref.Get();
        // The shadow shows only while carried; an invisible renderer only ranks the object's drawing order.
        if (!r || !r->IsActiveAndEnabled() || r->color.a <= 0 || (liftShadow && &r->Object() == liftShadow.Get()))
            continue;
        if (r->BoundsIn(toLocal, b))
            add(b);
    }
    engine::SkeletonRenderer* skeleton = _skeletonRenderer.Get();
    if (skeleton && skeleton->IsActiveAndEnabled() && skeleton->BoundsIn(toLocal, b))
        add(b);
    return any;
}

void Draggable::FitTouchArea() {
    auto* box = dynamic_cast<engine::BoxCollider2D*>(_collider.Get());
    engine::Rect art;
    if (!box || sceneBoxSize_.x <= 0 || sceneBoxSize_.y <= 0 || !DrawnBounds(art))
        return;
    Vec2 lo = art.Center() - Vec2(art.width, art.height) * 0.5f;
    Vec2 hi = lo + Vec2(art.width, art.height);
    if (isCharacter_) {
        // An idle figure sways a little about the pose it was fitted in.
        lo = lo - Vec2(kPoseMargin, kPoseMargin);
        hi = hi + Vec2(kPoseMargin, kPoseMargin);
        const float least = std::min(sceneBoxSize_.x, sceneBoxSize_.y);
        const auto widen = [least](float& a, float& b) {
            const float grow = std::max(0.0f, least - (b - a)) * 0.5f;
            a -= grow;
            b += grow;
        };
        widen(lo.x, hi.x);
        widen(lo.y, hi.y);
    } else {
        const Vec2 half = sceneBoxSize_ * 0.5f;
        lo = Vec2(std::min(lo.x, sceneBoxOffset_.x - half.x), std::min(lo.y, sceneBoxOffset_.y - half.y));
        hi = Vec2(std::max(hi.x, sceneBoxOffset_.x + half.x), std::max(hi.y, sceneBoxOffset_.y + half.y));
    }
    const Vec2 size = hi - lo, offset = (lo + hi) * 0.5f;
    // Reshaping rebuilds the collider's proxy: only when the box really changes.
    const auto near = [](Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f; };
    if (!near(box->Size(), size))
        box->SetSize(size);
    if (!near(box->Offset(), offset))
        box->SetOffset(offset);
}

int32_t Draggable::RestingMeshLayer() const {
    const engine::MeshRenderer* m = _meshRenderer.Get();
    return m && m->sortingLayerID != DraggingLayerId() ? m->sortingLayerID : savedMeshLayer_;
}

void Draggable::MarkRestored() {
    restored_ = true;
    firstTimeFalling = false;
}

Draggable::RestingPlace Draggable::Resting() const {
    const engine::Transform& t = GetTransform();
    if (dragging_)
        return {preDragParent_.Get(), preDragPosition_, preDragRotation_, preDragScale_};
    return {t.Parent(), goToTwee.IsActive() ? movingTo_ : t.Position(), t.LocalRotation(), restingScale_};
}

int32_t Draggable::RestingLayerOf(const engine::SpriteRenderer& renderer) const {
    if (renderer.sortingLayerID != DraggingLayerId())
        return renderer.sortingLayerID;
    for (const auto& [r, layer] : savedSpriteLayers_)
        if (r.Get() == &renderer)
            return layer;
    return currentLayer;
}

void Draggable::EnableCollider() {
    if (_collider)
        _collider->SetEnabled(true);
}

void Draggable::DisableCollider() {
    if (_collider)
        _collider->SetEnabled(false);
}

void Draggable::UpdateQueryGroup() {
    if (!_collider)
        return;
    const std::uint32_t others = _collider->QueryGroups() & ~kCarryableGroup;
    _collider->SetQueryGroups(AutoCollider ? others | kCarryableGroup : others);
}

std::uint32_t Draggable::PlacementExclusions() const {
    const bool dragRunning = EventManager::Instance && EventManager::Instance->DragsInProgress() > 0;
    return dragRunning ? kCarryableGroup : 0u;
}

// ---- pointer events ----

void Draggable::OnPointerDown(engine::PointerEventData& eventData) {
    // Another finger on an object already carried leaves the carrying finger's routine alone.
    if (dragging_ && eventData.pointerId != dragPointer_)
        return;
    // The point of the object under the finger stays under it once carried: no leap of the pivot to the finger.
    if (!dragging_)
        grabOffset_ = GetTransform().Position().XY() - PressWorldPoint(eventData);
    StartDraggingRoutine(eventData.pointerId);
}

void Draggable::OnPointerUp(engine::PointerEventData& eventData) {
    if (eventData.pointerId != pressPointer_)
        return;
    if (DraggingRoutineHandle)
        StopRoutine(DraggingRoutineHandle);
    pressPointer_ = -1;
}

void Draggable::StartDraggingRoutine(int pointerId) {
    // A second press replaces the first one's routine instead of leaving it running unowned.
    if (DraggingRoutineHandle)
        StopRoutine(DraggingRoutineHandle);
    pressPointer_ = pointerId;
    DraggingRoutineHandle = StartRoutine(DraggingRoutine());
}

void Draggable::OnBeginDrag(engine::PointerEventData& eventData) {
    if (dragging_) {
        // Another finger on an object already carried: it must not count as a tap either.
        eventData.eligibleForClick = false;
        return;
    }
    dragging_ = true;
    dragPointer_ = eventData.pointerId;
    // Two fingers pressed it and the other one starts the drag: the routine follows the carrying finger.
    if (pressPointer_ != dragPointer_)
        StartDraggingRoutine(dragPointer_);
    engine::Transform& t = GetTransform();
    preDragParent_ = t.Parent();
    // Caught on its way back to a place: that place, not the point in mid-flight, is where it came from.
    preDragPosition_ = goToTwee.IsActive() ? movingTo_ : t.Position();
    preDragRotation_ = t.LocalRotation();
    preDragScale_ = restingScale_;

    if (AudioManager::Instance) {
        if (BeginDragClip)
            AudioManager::Instance->PlayClip(BeginDragClip);
        else
            AudioManager::Instance->PlayBeginDrag();
    }
    if (auto* follower = GetComponent<engine::BoneFollower>()) {
        engine::Destroy(*follower);
        engine::TweenRotation(t, 0.0f, kMoveSeconds);
    }
    // Out of the hand: that hand holds nothing now, so giving it another item makes nothing fall.
    if (Arm* hand = heldBy_.Get())
        hand->Release(*this);
    heldBy_.Reset();
    engine::TweenScale(t, kDragScale, kMoveSeconds);
    // Its shadow shows that it is up in the air.
    if (liftShadow)
        liftShadow->SetActive(true);
    restingScale_ = Vec3(kDragScale, kDragScale, kDragScale);
    eventData.eligibleForClick = false;
    DragEvents.onBeginDrag.Invoke();
    SaveCurrentLayer();
    SetLayer(DraggingLayerId());
    LayerHeldItems();
    t.SetParent(nullptr, true);
    SetMaskableByParent();
    // Out of every pointer's hits while carried; its own finger also sees through the items it passes over.
    if (AutoCollider)
        DisableCollider();
    eventData.hitExcludeGroups |= kCarryableGroup;
    UpdateQueryGroup();
    if (EventManager::Instance) {
        EventManager::Instance->BeginDrag();
        EventManager::Instance->StartDraggingItem.Raise();
    }
}

void Draggable::OnDrag(engine::PointerEventData& eventData) {
    if (!dragging_ || eventData.pointerId != dragPointer_)
        return;
    DragEvents.onDrag.Invoke();
    SetPosition(eventData);
}

void Draggable::OnEndDrag(engine::PointerEventData& eventData) {
    if (!dragging_ || eventData.pointerId != dragPointer_)
        return;
    if (AudioManager::Instance) {
        if (DropClip)
            AudioManager::Instance->PlayClip(DropClip);
        else
            AudioManager::Instance->PlayDrop();
    }
    DragEvents.onEndDrag.Invoke();
    engine::TweenScale(GetTransform(), 1.0f, kMoveSeconds);
    restingScale_ = Vec3(1, 1, 1);
    SetCurrentLayer();
    // Down again: the shadow goes before placement re-lists the renderers, so it never joins them.
    if (liftShadow)
        liftShadow->SetActive(false);
    const Vec2 pointerWorld = PointerWorldPoint(eventData);
    BringIntoView(pointerWorld);
    // Placed from where the object is, its pivot under the kept grab offset, not from the finger.
    const Vec2 released = pointerWorld + grabOffset_;
    if (!CloseSurface(released) && !FallOnto())
        RestorePreDragPlace();
    FinishDrag(false);
}

void Draggable::FinishDrag(bool interrupted) {
    // Once per drag, also when placement itself deactivates the object (a parent that has been hidden).
    if (!dragging_)
        return;
    dragging_ = false;
    dragPointer_ = -1;
    grabOffset_ = Vec2{};
    if (liftShadow)
        liftShadow->SetActive(false);
    if (AutoCollider)
        EnableCollider();
    if (interrupted) {
        // The object is going away mid-drag: leave it as it was before the lift.
        engine::TweenScale(GetTransform(), 1.0f, kMoveSeconds);
        restingScale_ = Vec3(1, 1, 1);
        SetCurrentLayer();
    }
    LayerHeldItems();
    if (EventManager::Instance) {
        EventManager::Instance->EndDrag();
        EventManager::Instance->StopDraggingItem.Raise();
    }
    HouseChanges::Mark();
}

Vec2 Draggable::PressWorldPoint(const engine::PointerEventData& eventData) const {
    // Where the finger went down, not where it is once the drag has started past the threshold.
    if (_camera)
        return _camera->ScreenToWorldPoint(Vec3(eventData.pressPosition.x, eventData.pressPosition.y, 0)).XY();
    return PointerWorldPoint(eventData);
}

Vec2 Draggable::PointerWorldPoint(const engine::PointerEventData& eventData) const {
    if (eventData.pointerCurrentRaycast.IsValid())
        return eventData.pointerCurrentRaycast.worldPosition.XY();
    // Nothing hittable under the pointer: the screen position through the camera is still well defined.
    if (_camera)
        return _camera->ScreenToWorldPoint(Vec3(eventData.position.x, eventData.position.y, 0)).XY();
    return eventData.pointerCurrentRaycast.worldPosition.XY();
}

// ---- movement ----

void Draggable::SetPosition(const engine::PointerEventData& eventData) {
    MoveTo(PointerWorldPoint(eventData) + grabOffset_, Ease::OutQuad, Placement::Clamped);
}

void Draggable::SetPosition(Vec2 position, Ease ease) {
    MoveTo(position, ease, Placement::Clamped);
}

void Draggable::MoveTo(Vec2 position, Ease ease, Placement placement) {
    Vec3 target(position.x, position.y, 0);
    if (firstTimeFalling) {
        firstTimeFalling = false;
    } else {
        if (placement == Placement::Clamped && _camera)
            target = ClampToViewBand(*_camera, target);
        if (isCharacter_)
            target.z = kCharacterDepth;
    }
    goToTwee = engine::TweenPosition(GetTransform(), target, kMoveSeconds);
    goToTwee.SetEase(ease);
    movingTo_ = target;
}

void Draggable::BringIntoView(Vec2 pointerWorld) {
    // The view jumped while the object was carried (another finger chose a storey): it is placed from under its
    // finger, never from where the old view left it.
    if (!_camera)
        return;
    const Vec3 v = _camera->WorldToViewportPoint(GetTransform().Position());
    if (v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1)
        return;
    goToTwee.Kill();
    const Vec3 target = ClampToViewBand(*_camera, Vec3(pointerWorld.x, pointerWorld.y, 0));
    GetTransform().SetPosition(Vec3(target.x, target.y, GetTransform().Position().z));
}

engine::Routine Draggable::DraggingRoutine() {
    Vec3 lastCamera = _camera ? _camera->GetTransform().Position() : Vec3{};
    for (;;) {
        const engine::PointerEventData* pointer = engine::Pointers::Pointer(pressPointer_);
        if (_camera && pointer) {
            // The pointer that pressed this object, never another finger.
            const Vec2 p = pointer->position;
            const float leftEdge = _camera->ViewportToScreenPoint(Vec3(0.1f, 0, 0)).x;
            const float rightEdge = _camera->ViewportToScreenPoint(Vec3(0.9f, 0, 0)).x;
            const bool left = p.x<leftEdge, right = p.x> rightEdge;
            if (left && EventManager::Instance)
                EventManager::Instance->RaiseItemDragLeft();
            if (right && EventManager::Instance)
                EventManager::Instance->RaiseItemDragRight();
            const Vec3 camera = _camera->GetTransform().Position();
            const bool viewMoved = camera != lastCamera;
            lastCamera = camera;
            // Only a carried object is pulled: a tap in an edge zone must not move it off its surface. A view that
            // moved under a still finger takes the carried object along.
            if ((left || right || viewMoved) && dragging_)
                SetPosition(_camera->ScreenToWorldPoint(Vec3(p.x, p.y, 0)).XY() + grabOffset_, Ease::OutQuad);
        }
        co_await engine::NextFrame();
    }
}

// ---- placement ----

bool Draggable::InOwnHierarchy(const engine::SceneObject& o) const {
    return o.GetTransform().IsChildOf(GetTransform());
}

bool Draggable::InCarriedHierarchy(const engine::SceneObject& o) {
    for (const engine::Transform* t = &o.GetTransform(); t; t = t->Parent())
        if (const auto* d = t->Object().GetComponent<Draggable>(); d && d->dragging_)
            return true;
    return false;
}

bool Draggable::SkipAsSurface(const engine::SceneObject& o) const {
    // Never its own surface, never its own parent, never an item another finger carries (nor its hands).
    return InOwnHierarchy(o) || InCarriedHierarchy(o);
}

bool Draggable::CloseSurface(Vec2 position) {
    const int floor = engine::Layers::NameToLayer("Floor");
    engine::LayerMask mask = Surfaces;
    if (floor >= 0)
        mask.value &= ~(1u << floor);

    // The first collider found is taken whatever its distance; a later one only when strictly nearer.
    Vec2 nearest(1000, 1000);
    float nearestDistance = 0;
    engine::SceneObject* catcher = nullptr;
    static std::vector<engine::Collider2D*> found; // kept: a drop makes no allocation once warm
    engine::Physics2D::OverlapCircleAll(position, kSearchRadius, mask, PlacementExclusions(), found);
    for (engine::Collider2D* c : found) {
        engine::SceneObject& o = c->Object();
        if (SkipAsSurface(o))
            continue;
        const Vec2 p = c->ClosestPoint(position);
        const float d = Vec2::Distance(position, p);
        if (!catcher || nearestDistance > d) {
            nearest = p;
            nearestDistance = d;
            catcher = &o;
        }
    }
    if (!catcher)
        return false;

    GetTransform().SetParent(&catcher->GetTransform(), true);
    OfferDrop(*catcher);
    MoveTo(nearest, Ease::OutQuad, Placement::Free);
    AfterPlacement();
    if (auto* mouth = catcher->GetComponent<Mouth>())
        mouth->EatFood(*this);
    if (auto* arm = catcher->GetComponent<Arm>())
        arm->HoldItem(*this);
    return true;
}

void Draggable::Fall() {
    FallOnto();
    HouseChanges::Mark();
}

bool Draggable::FallOnto() {
    engine::LayerMask mask = Surfaces;
    for (const char* name : {"Arms", "Mouth"}) {
        const int layer = engine::Layers::NameToLayer(name);
        if (layer >= 0)
            mask.value &= ~(1u << layer);
    }
    const Vec2 from = GetTransform().Position().XY();
    engine::SceneObject* hitObject = nullptr;
    Vec2 hitPoint;
    static std::vector<engine::RaycastHit2D> hits; // kept: a fall makes no allocation once warm
    engine::Physics2D::RaycastAll(from, Vec2(0, -1), engine::Physics2D::kInfinity, mask, PlacementExclusions(), hits);
    for (const engine::RaycastHit2D& hit : hits) {
        engine::SceneObject* o = hit.Object();
        if (!o || SkipAsSurface(*o) || SkipAsSurface(hit.collider->Object()))
            continue;
        hitObject = o;
        hitPoint = hit.point;
        break;
    }
    if (!hitObject)
        return false;

    engine::Transform& t = GetTransform();
    t.SetParent(&hitObject->GetTransform(), true);
    t.SetRotation(0.0f);
    OfferDrop(*hitObject);
    MoveTo(hitPoint, bounceFall ? Ease::OutBounce : Ease::OutQuad, Placement::Free);
    AfterPlacement();
    return true;
}

void Draggable::RestorePreDragPlace() {
    // Nothing caught the object: back where the drag began rather than floating outside every storey.
    // A parent gone or hidden meanwhile (another storey shown) cannot take it back: it stays where it was released.
    engine::Transform* parent = preDragParent_.Get();
    if (preDragParent_.WasDestroyed() || (parent && !parent->Object().ActiveInHierarchy()))
        return;
    if (!parent) {
        MoveTo(preDragPosition_.XY(), Ease::OutQuad, Placement::Free);
        return;
    }
    GetTransform().SetParent(parent, true);
    MoveTo(preDragPosition_.XY(), Ease::OutQuad, Placement::Free);
    AfterPlacement();
}

void Draggable::OfferDrop(engine::SceneObject& catcher) {
    const std::vector<InteractionTag>* tags = TagsOf(catcher);
    for (DropEvent& e : dropEvents)
        e.InvokeDrop(tags);
}

void Draggable::AfterPlacement() {
    RebuildSpriteRenderers();
    SetOrderInLayerBySiblings();
    SetLayerByParent();
    SetMaskableByParent();
    LayerHeldItems();
    // Placed last, drawn in front of what it ties with (an apple put beside the cupcake on the table).
    for (auto& r : _spriteRenderers)
        if (r)
            r->MarkPlaced();
    if (_meshRenderer)
        _meshRenderer->MarkPlaced();
    if (!isCharacter_)
        FitTouchArea();
}

void Draggable::LayerHeldItems() {
    // Items in this object's hands are not in its sprite list: they follow its body's layer here.
    // Listed on one stack shared by nested calls (a held item may hold others), by index since it may grow.
    static std::vector<Arm*> arms;
    const std::size_t base = arms.size();
    Object().AppendComponentsInChildren(arms);
    const std::size_t end = arms.size();
    for (std::size_t i = base; i < end; ++i)
        arms[i]->LayerHeldItem();
    arms.resize(base);
}

// ---- render order and masking ----

void Draggable::RebuildSpriteRenderers() {
    // Kept lists (a drop rebuilds these, and must not allocate once warm); nothing below calls back in here.
    static std::vector<engine::SpriteRenderer*> found;
    static std::vector<std::pair<engine::Ref<engine::SpriteRenderer>, int32_t>> saved;
    found.clear();
    saved.clear();
    CollectOwnSprites(Object(), true, found);
    _spriteRenderers.assign(found.begin(), found.end());
    // Keep the saved layer of renderers seen before; new ones start from their present layer.
    const int32_t dragging = DraggingLayerId();
    for (engine::SpriteRenderer* r : found) {
        int32_t layer = r->sortingLayerID;
        for (auto& [old, oldLayer] : savedSpriteLayers_)
            if (old.Get() == r)
                layer = oldLayer;
        if (r->sortingLayerID != dragging)
            layer = r->sortingLayerID;
        saved.emplace_back(r, layer);
    }
    savedSpriteLayers_.swap(saved);
    saved.clear();
}

void Draggable::SaveCurrentLayer() {
    // A renderer already on "Dragging" (a call-in, or a lift not yet ended) keeps its earlier saved layer.
    const int32_t dragging = DraggingLayerId();
    for (auto& [r, layer] : savedSpriteLayers_)
        if (r && r->sortingLayerID != dragging)
            layer = r->sortingLayerID;
    if (_meshRenderer && _meshRenderer->sortingLayerID != dragging)
        savedMeshLayer_ = _meshRenderer->sortingLayerID;
    if (!savedSpriteLayers_.empty())
        currentLayer = savedSpriteLayers_.front().second;
    if (_meshRenderer)
        currentLayer = savedMeshLayer_;
}

void Draggable::SetCurrentLayer() {
    for (size_t i = 0; i < _spriteRenderers.size(); ++i) {
        engine::SpriteRenderer* r = _spriteRenderers[i].Get();
        if (!r)
            continue;
        int32_t layer = currentLayer;
        for (auto& [saved, savedLayer] : savedSpriteLayers_)
            if (saved.Get() == r)
                layer = savedLayer;
        r->sortingLayerID = layer;
    }
    if (_meshRenderer)
        _meshRenderer->sortingLayerID = savedMeshLayer_;
}

void Draggable::SetLayer(int32_t layer) {
    for (auto& r : _spriteRenderers)
        if (r)
            r->sortingLayerID = layer;
    if (_meshRenderer)
        _meshRenderer->sortingLayerID = layer;
}

void Draggable::SetOrderInLayer(int order) {
    for (size_t i = 0; i < _spriteRenderers.size(); ++i)
        if (auto* r = _spriteRenderers[i].Get())
            r->sortingOrder = order + static_cast<int>(i);
    if (_meshRenderer)
        _meshRenderer->sortingOrder = order;
}

void Draggable::SetOrderInLayerBySiblings() {
    engine::Transform* parent = GetTransform().Parent();
    if (!parent)
        return;
    const int n = parent->ChildCount();
    engine::SpriteRenderer* reference = nullptr;
    if (n <= 1) {
        reference = OwnSprite(parent->Object());
        if (!reference)
            return;
    } else {
        engine::Transform* sibling = parent->GetChild(n - 1);
        if (sibling == &GetTransform())
            sibling = parent->GetChild(n - 2);
        reference = OwnSprite(sibling->Object());
    }
    if (!reference)
        return;
    for (size_t i = 0; i < _spriteRenderers.size(); ++i)
        if (auto* r = _spriteRenderers[i].Get())
            r->sortingOrder = reference->sortingOrder + 10 + static_cast<int>(i);
    if (_meshRenderer)
        _meshRenderer->sortingOrder = reference->sortingOrder + 1;
}

void Draggable::SetLayerByParent() {
    engine::Transform* parent = GetTransform().Parent();
    if (!parent)
        return;
    engine::SpriteRenderer* p = OwnSprite(parent->Object());
    if (!p)
        return;
    const bool hasSprites = !_spriteRenderers.empty();
    if (hasSprites) {
        for (auto& r : _spriteRenderers)
            if (r)
                r->sortingLayerID = p->sortingLayerID;
    }
    if (_meshRenderer)
        _meshRenderer->sortingLayerID = p->sortingLayerID;
    if (hasSprites || _meshRenderer)
        SetOrderInLayer(p->sortingOrder + 1);

    if (parent->Object().Layer() != engine::Layers::NameToLayer("Floor"))
        return;
    // On a floor, lower objects draw in front; each renderer keeps its offset inside the object.
    const int order = -static_cast<int>(std::trunc(GetTransform().Position().y));
    const int32_t character = CharacterLayerId();
    for (auto& r : _spriteRenderers)
        if (r)
            r->sortingLayerID = character;
    if (_meshRenderer)
        _meshRenderer->sortingLayerID = character;
    SetOrderInLayer(order);
}

void Draggable::SetMaskableByParent() {
    using engine::MaskInteraction;
    engine::Transform* parent = GetTransform().Parent();
    MaskInteraction mask = MaskInteraction::None;
    if (parent && parent->Object().GetComponent<engine::SpriteMask>()) {
        const auto* tags = parent->Object().GetComponent<InteractionsTags>();
        mask = tags && tags->Contains(InteractionTag::visibleOutMask) ? MaskInteraction::VisibleOutsideMask
                                                                      : MaskInteraction::VisibleInsideMask;
    }
    for (auto& r : _spriteRenderers)
        if (r)
            r->maskInteraction = mask;
    // Carried, a masked skeleton would vanish outside its old container: it shows unmasked like the sprites.
    if (_skeletonRenderer)
        _skeletonRenderer->maskInteraction = mask;
}

// ---- scene data ----

void DragEvents::Reflect(engine::StructBuilder<DragEvents>& r) {
    r.Field("onBeginDrag", &DragEvents::onBeginDrag)
        .Field("onDrag", &DragEvents::onDrag)
        .Field("onEndDrag", &DragEvents::onEndDrag);
}

void Draggable::DropEvent::Reflect(engine::StructBuilder<DropEvent>& r) {
    r.Field("Exclude", &DropEvent::Exclude)
        .Field("_filterTags", &DropEvent::_filterTags)
        .Field("onDrop", &DropEvent::onDrop);
}

void Draggable::Reflect(engine::StructBuilder<Draggable>& r) {
    r.Field("Surfaces", &Draggable::Surfaces)
        .Field("_meshRenderer", &Draggable::_meshRenderer)
        .Field("_skeletonRenderer", &Draggable::_skeletonRenderer)
        .Field("_AutoCollider", &Draggable::AutoCollider)
        .Field("bounceFall", &Draggable::bounceFall)
        .Field("BeginDragClip", &Draggable::BeginDragClip)
        .Field("DropClip", &Draggable::DropClip)
        .Field("_DragEvents", &Draggable::DragEvents)
        .Field("dropEvents", &Draggable::dropEvents)
        .Field("liftShadow", &Draggable::liftShadow)
        .Op("Fall", &Draggable::Fall);
}
