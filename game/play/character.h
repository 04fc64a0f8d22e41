// A character's own reactions beside its Draggable: a tap greets ("hey" trigger and a random voice clip, silent
// without clips); a drag sets "animationState" 2 and its end 0. Call() greets when the character is on screen,
// otherwise walks it in from half a view left of the view to the view's middle in 1.5 s ("animationState" 1 from
// 0.1 s, 0 at the end) and then lets its Draggable fall. A drag started during a walk-in ends the walk-in, so the
// character stays in the finger. Put down (its first fall, a drop, the end of a walk-in) on a Surface of type Seat
// it sits ("animationState" 3), on a Bed it lies down (4); anywhere else it stands (0). Its touch area follows the
// pose: once the animator has applied it, the Draggable's box is fitted to what the figure draws.
#pragma once

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/pointer_events.h"
#include "engine/data/assets.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"

namespace engine {
class Animator;
class Camera;
class MeshRenderer;
template <class S> class StructBuilder;
} // namespace engine

class Character : public engine::Component,
                  public engine::IPointerClickHandler,
                  public engine::IBeginDragHandler,
                  public engine::IEndDragHandler,
                  public engine::VisibilityListener {
public:
    bool isVisible = false;
    engine::Ref<engine::Camera> _camera;
    engine::Ref<engine::Animator> _characterAnimator;
    std::vector<engine::AssetRef<engine::AudioClip>> clips;
    engine::Ref<engine::MeshRenderer> MeshRenderer; // scene key "_MeshRenderer"

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnBecameVisible() override { isVisible = true; }
    void OnBecameInvisible() override { isVisible = false; }

    void Call();
    bool WalkingIn() const;
    // The pose for where the character rests now: sitting, lying or standing.
    void TakePose();

    static void Reflect(engine::StructBuilder<Character>& r);

private:
    void Interaction();
    void SetAnimationState(int value);
    void EndWalkIn();

    bool fitPending_ = false; // a pose was chosen: its touch area is fitted once the animator has applied it
    // Every walk-in still running: a second call starts another one beside the first.
    std::vector<engine::TweenHandle> walkIns_;
};
