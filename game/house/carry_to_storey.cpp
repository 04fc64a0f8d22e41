/*
 * Moves a dropped Draggable under another storey's root and lets it fall there. OnDrop checks the
 * drop and starts the Carry routine, which waits a frame, checks everything again and then does
 * the move in one go.
 */
#include "game/house/carry_to_storey.h"

#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/render/camera.h"
#include "game/play/character.h"
#include "game/play/draggable.h"
#include "game/play/game_manager.h"

void CarryToStorey::OnDrop(engine::PointerEventData& eventData) {
    engine::SceneObject* dragged = eventData.pointerDrag.Get();
    if (!dragged || !dragged->GetComponent<Draggable>() || !storey || !arrival)
        return;
    StartRoutine(Carry(engine::Ref<engine::SceneObject>(dragged)));
}

engine::Routine CarryToStorey::Carry(engine::Ref<engine::SceneObject> carried) {
    // The object, the storey or the arrival may be gone after the wait, so the pointers are
    // fetched from their Refs only now.
    co_await engine::NextFrame();
    engine::SceneObject* o = carried.Get();
    engine::SceneObject* root = storey.Get();
    engine::Transform* at = arrival.Get();
    if (!o || !root || !at)
        co_return;
    Draggable* draggable = o->GetComponent<Draggable>();
    if (!draggable || draggable->IsDragging())
        co_return; // picked up again meanwhile: the finger has it
    engine::Transform& t = o->GetTransform();
    t.SetParent(&root->GetTransform(), true);
    t.SetPosition(at->Position());
    OnCarry.Invoke();
    // The storey opens where it always does; the view goes on to where the carried one comes out.
    if (engine::Camera* camera = GameManager::Instance ? GameManager::Instance->MainCamera.Get() : nullptr) {
        engine::Transform& c = camera->GetTransform();
        // Takes over x alone; height and depth stay as they are after OnCarry has run.
        c.SetPosition(engine::Vec3(at->Position().x, c.Position().y, c.Position().z));
    }
    // Comes after SetPosition, so that the fall starts from the arrival point and not from the
    // drop point.
    draggable->Fall();
    if (Character* character = o->GetComponent<Character>())
        character->TakePose();
}

void CarryToStorey::Reflect(engine::StructBuilder<CarryToStorey>& r) {
    r.Field("storey", &CarryToStorey::storey)
        .Field("arrival", &CarryToStorey::arrival)
        .Field("OnCarry", &CarryToStorey::OnCarry);
}
