// A play object the child can pick up: a press starts the dragging routine (edge notifications while held near a
// side), a drag lifts it onto the "Dragging" layer and follows the pointer inside the view band, and a release
// places it on the nearest surface within 2 units or lets it fall onto the first surface below; drop events
// then fire by the catching surface's tags, and the object is re-layered and re-masked by its new parent.
// Every object also falls once on its first frame, so a scene settles. Each drag belongs to the pointer that started
// it: its movement, its edge notifications and its drop follow that pointer alone, so several fingers can each
// carry an item. While any drag runs, placement leaves every auto-collider draggable out of its queries through a
// query group (no collider is switched for that); they stay pickable by other fingers. The point of the object
// that the finger pressed stays under the finger while it is carried (the view band still limits the pivot), and
// the release is placed from the pivot; `liftShadow`, when set, shows while it is carried.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/bound_event.h"
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/pointer_events.h"
#include "engine/core/ref.h"
#include "engine/data/assets.h"
#include "engine/tween/tween.h"
#include "game/play/arm.h"
#include "game/play/interaction_tags.h"

namespace engine {
class Camera;
class Collider2D;
class MeshRenderer;
class SkeletonRenderer;
class SpriteRenderer;
template <class S> class StructBuilder;
} // namespace engine

// The three bound events of a drag; other components (switches) add run-time listeners.
struct DragEvents {
    engine::BoundEvent<> onBeginDrag;
    engine::BoundEvent<> onDrag;
    engine::BoundEvent<> onEndDrag;

    static void Reflect(engine::StructBuilder<DragEvents>& r);
};

class Draggable : public engine::Component,
                  public engine::IPointerDownHandler,
                  public engine::IPointerUpHandler,
                  public engine::IBeginDragHandler,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler {
public:
    // A drop event filtered by the catching surface's tags: include mode fires on a shared tag, exclude mode
    // fires when none is shared (so also on a surface without tags).
    class DropEvent {
    public:
        bool Exclude = false;
        std::vector<InteractionTag> _filterTags;
        engine::BoundEvent<> onDrop;

        // filterTags: the catching surface's tags, or null when it has none.
        void InvokeDrop(const std::vector<InteractionTag>* filterTags);

        static void Reflect(engine::StructBuilder<DropEvent>& r);
    };

    engine::Ref<engine::Camera> _camera;
    engine::TweenHandle goToTwee;
    engine::LayerMask Surfaces;
    std::vector<engine::Ref<engine::SpriteRenderer>> _spriteRenderers;
    engine::Ref<engine::MeshRenderer> _meshRenderer;
    engine::Ref<engine::SkeletonRenderer> _skeletonRenderer;
    bool AutoCollider = true; // scene key "_AutoCollider"
    bool bounceFall = false;
    engine::AssetRef<engine::AudioClip> BeginDragClip;
    engine::AssetRef<engine::AudioClip> DropClip;
    ::DragEvents DragEvents; // scene key "_DragEvents"
    std::vector<DropEvent> dropEvents;
    engine::Ref<engine::SceneObject> liftShadow; // shown while the object is carried (scene data; may be empty)
    int32_t currentLayer = 0;
    engine::Ref<engine::Collider2D> _collider;
    bool firstTimeFalling = true;
    engine::RoutineHandle DraggingRoutineHandle; // the handle of the routine started by the last press

    // The collider query group of auto-collider draggables: placement leaves them out while a drag runs, and a
    // pointer that carries an item sees through them (to drop zones under them).
    static constexpr std::uint32_t kCarryableGroup = 1u << 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    // Toward the pointer's world point, clamped to the view band, ease-out quadratic.
    void SetPosition(const engine::PointerEventData& eventData);
    // A 0.2 s move to `position`, clamped to the view band (the first move of the object's life is not).
    void SetPosition(engine::Vec2 position, engine::Ease ease);
    // Drops the object onto the first surface straight below it (floors included, hands and mouths not).
    void Fall();

    bool IsDragging() const { return dragging_; }

    // Makes a box touch area cover what the object draws now (its own visible sprites, its skeleton), in its own
    // space. An item keeps its scene box as the least it covers (the padding for a small finger); a character's box
    // follows its pose instead (standing, sitting, lying), no thinner than its scene box's narrow side.
    void FitTouchArea();

    // Where the object rests: its parent, the world position its move ends at, and its local rotation and scale
    // once the drop's tweens end; while it is carried, where its drag began. Never a point in mid-flight.
    struct RestingPlace {
        engine::Transform* parent = nullptr;
        engine::Vec3 position{};
        float rotation = 0;
        engine::Vec3 scale{1, 1, 1};
    };
    RestingPlace Resting() const;
    // The sorting layer a sprite renderer rests on ("Dragging" only while carried).
    int32_t RestingLayerOf(const engine::SpriteRenderer& renderer) const;
    int32_t RestingMeshLayer() const;
    // Put back in a saved place before its first frame: that frame's fall is skipped, so the place holds.
    void MarkRestored();
    // The pointer that carries the object, or -1.
    int DragPointer() const { return dragPointer_; }
    // The hand holding the object, set and cleared by Arm.
    Arm* HeldBy() const { return heldBy_.Get(); }
    void SetHeldBy(Arm* arm) { heldBy_ = arm; }
    const std::vector<engine::Ref<engine::SpriteRenderer>>& SpriteRenderers() const { return _spriteRenderers; }

    static void Reflect(engine::StructBuilder<Draggable>& r);

private:
    enum class Placement { Free, Clamped };

    void EnableCollider();
    void DisableCollider();
    void UpdateQueryGroup();
    std::uint32_t PlacementExclusions() const;
    void StartDraggingRoutine(int pointerId);
    void BringIntoView(engine::Vec2 pointerWorld);
    void MoveTo(engine::Vec2 position, engine::Ease ease, Placement placement);
    bool CloseSurface(engine::Vec2 position);
    bool FallOnto();
    void RestorePreDragPlace();
    void AfterPlacement();
    void OfferDrop(engine::SceneObject& catcher);
    void FinishDrag(bool interrupted);
    engine::Vec2 PointerWorldPoint(const engine::PointerEventData& eventData) const;
    engine::Vec2 PressWorldPoint(const engine::PointerEventData& eventData) const;
    bool InOwnHierarchy(const engine::SceneObject& o) const;
    static bool InCarriedHierarchy(const engine::SceneObject& o);
    bool SkipAsSurface(const engine::SceneObject& o) const;
    engine::Routine DraggingRoutine();

    void RebuildSpriteRenderers();
    void SaveCurrentLayer();
    void SetCurrentLayer();
    void SetLayer(int32_t layer);
    void SetOrderInLayer(int order);
    void SetLayerByParent();
    void SetOrderInLayerBySiblings();
    void SetMaskableByParent();
    void LayerHeldItems();

    bool DrawnBounds(engine::Rect& local) const;

    bool dragging_ = false;
    engine::Vec2 sceneBoxSize_{}; // the box touch area as the scene gave it (zero size: no box)
    engine::Vec2 sceneBoxOffset_{};
    engine::Vec2 grabOffset_{}; // from the finger to the pivot, kept while carried
    int dragPointer_ = -1;
    int pressPointer_ = -1; // the pointer the dragging routine follows
    bool isCharacter_ = false;
    engine::Ref<engine::Transform> preDragParent_;
    engine::Vec3 preDragPosition_{};
    engine::Vec3 movingTo_{};   // where goToTwee ends
    float preDragRotation_ = 0; // local, under preDragParent_
    engine::Vec3 preDragScale_{1, 1, 1};
    engine::Vec3 restingScale_{1, 1, 1}; // where the scale tweens end
    bool restored_ = false;
    // Sorting layer to restore after a drag, per sprite renderer and for the mesh renderer.
    std::vector<std::pair<engine::Ref<engine::SpriteRenderer>, int32_t>> savedSpriteLayers_;
    int32_t savedMeshLayer_ = 0;
    engine::Ref<Arm> heldBy_;
};
