#include "game/play/character.h"

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sorting_layers.h"
#include "game/play/audio_manager.h"
#include "game/play/draggable.h"
#include "game/play/game_manager.h"
#include "game/play/surface.h"

namespace {
constexpr float kWalkInSeconds = 1.5f;
constexpr float kWalkStateAt = 0.1f;
constexpr int kResting = 0, kWalking = 1, kHeld = 2, kSitting = 3, kLying = 4;

engine::Camera* ViewCamera() {
    engine::Camera* camera = GameManager::Instance ? GameManager::Instance->MainCamera.Get() : nullptr;
    return camera ? camera : engine::Camera::Main();
}

// Where a walk-in ends: the middle of the view, a tenth of its height up.
engine::Vec3 WalkInEnd(const engine::Camera& camera) {
    return {camera.GetTransform().Position().x, camera.ViewportToWorldPoint(engine::Vec3(0, 0.1f, 0)).y, 0};
}
} // namespace

void Character::Awake() {
    if (GameManager::Instance)
        _camera = GameManager::Instance->MainCamera;
    _characterAnimator = GetComponentInChildren<engine::Animator>(true);
}

void Character::Start() {
    // The first-frame fall has just given the character its place (the Draggable starts first).
    TakePose();
}

void Character::TakePose() {
    const engine::Transform* parent = GetTransform().Parent();
    const Surface* surface = parent ? parent->Object().GetComponent<Surface>() : nullptr;
    int pose = kResting;
    if (surface && surface->surfaceType == Surface::SurfaceType::Seat)
        pose = kSitting;
    else if (surface && surface->surfaceType == Surface::SurfaceType::Bed)
        pose = kLying;
    SetAnimationState(pose);
    fitPending_ = true;
}

void Character::LateUpdate() {
    // The animator has applied this frame's pose before any LateUpdate.
    if (!fitPending_)
        return;
    fitPending_ = false;
    if (Draggable* d = GetComponent<Draggable>())
        d->FitTouchArea();
}

void Character::OnPointerClick(engine::PointerEventData&) {
    Interaction();
}

void Character::OnBeginDrag(engine::PointerEventData&) {
    // A walk-in still running would pull the character out of the finger and re-parent it when it ends.
    for (engine::TweenHandle& w : walkIns_)
        w.Kill();
    walkIns_.clear();
    SetAnimationState(kHeld);
}

void Character::OnEndDrag(engine::PointerEventData&) {
    // The Draggable on the same object has placed the character already: it comes first on the object.
    TakePose();
}

void Character::Interaction() {
    if (_characterAnimator)
        _characterAnimator->SetTrigger("hey");
    if (clips.empty() || !AudioManager::Instance)
        return;
    const int index = engine::Random::Range(0, static_cast<int>(clips.size()));
    AudioManager::Instance->PlayClip(clips[static_cast<size_t>(index)]);
}

void Character::SetAnimationState(int value) {
    if (_characterAnimator)
        _characterAnimator->SetInteger("animationState", value);
}

void Character::Call() {
    const Draggable* draggable = GetComponent<Draggable>();
    if (isVisible || (draggable && draggable->IsDragging())) {
        Interaction();
        return;
    }
    Object().SetActive(true);
    if (MeshRenderer)
        MeshRenderer->sortingLayerID = engine::SortingLayer::NameToID("Dragging");
    engine::Transform& t = GetTransform();
    t.SetParent(nullptr, true);

    engine::Camera* camera = ViewCamera();
    if (!camera)
        return;
    const engine::Vec3 start = camera->ViewportToWorldPoint(engine::Vec3(-0.5f, 0, 0));
    const engine::Vec3 end = WalkInEnd(*camera);

    engine::Ref<Character> self(this);
    engine::Timeline walk;
    walk.Append(engine::TweenPosition(t, end, kWalkInSeconds).From(start));
    walk.InsertCallback(kWalkStateAt, [self] {
        if (Character* c = self.Get())
            c->SetAnimationState(kWalking);
    });
    walk.Handle().OnComplete([self] {
        if (Character* c = self.Get())
            c->EndWalkIn();
    });
    std::erase_if(walkIns_, [](const engine::TweenHandle& w) { return !w.IsActive(); });
    walkIns_.push_back(walk);
}

bool Character::WalkingIn() const {
    for (const engine::TweenHandle& w : walkIns_)
        if (w.IsActive())
            return true;
    return false;
}

void Character::EndWalkIn() {
    SetAnimationState(kResting);
    if (Draggable* d = GetComponent<Draggable>()) {
        d->Fall();
        // The view may have gone to the other storey during the walk: where it ended is then on a storey no
        // longer shown, with nothing to stand on, so the character comes into the view as it is now.
        engine::Transform& t = GetTransform();
        if (!t.Parent())
            if (engine::Camera* camera = ViewCamera()) {
                const engine::Vec3 end = WalkInEnd(*camera);
                t.SetPosition(engine::Vec3(end.x, end.y, t.Position().z));
                d->Fall();
            }
        // Off the layer the walk drew it on, whether or not what it landed on gave it a layer of its own.
        if (MeshRenderer && MeshRenderer->sortingLayerID == engine::SortingLayer::NameToID("Dragging"))
            MeshRenderer->sortingLayerID = d->RestingMeshLayer();
    }
    TakePose();
}

void Character::Reflect(engine::StructBuilder<Character>& r) {
    r.Field("clips", &Character::clips).Field("_MeshRenderer", &Character::MeshRenderer).Op("Call", &Character::Call);
}
