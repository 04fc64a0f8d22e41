// The world the drag benchmarks start from: the engine's and the game's play components registered, a 1000x500
// screen with pointer input, a camera looking at the origin, the managers, a wide floor and 199 shelves in rows
// over a 200-unit house (200 surfaces). Each benchmark adds its own draggables.
#pragma once

#include "engine/core/input_queue.h"
#include "engine/core/world.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/register.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/top/register.h"
#include "game/play/audio_manager.h"
#include "game/play/event_manager.h"
#include "game/play/game_manager.h"
#include "game/play/register.h"

inline engine::Camera& BuildShelvedWorld(engine::World& world) {
    using engine::Vec2;
    using engine::Vec3;
    engine::RegisterPhysicsComponents();
    engine::RegisterEngineTypes();
    RegisterPlayComponents();
    engine::Screen::SetSize(1000, 500);
    engine::InputQueue::Clear();
    engine::Scene& scene = world.CreateScene("bench");
    world.SetActiveScene(scene);
    engine::InstallPointerInput(world);
    engine::SceneObject& cam = engine::CreateObject("Camera");
    engine::Camera& camera = cam.AddComponent<engine::Camera>();
    cam.GetTransform().SetPosition(Vec3(0, 0, -10));
    engine::SceneObject& managers = engine::CreateObject("Managers");
    managers.AddComponent<EventManager>();
    managers.AddComponent<AudioManager>();
    managers.AddComponent<GameManager>();

    engine::SceneObject& floor = engine::CreateObject("Floor");
    floor.SetLayer(engine::Layers::NameToLayer("Floor"));
    floor.GetTransform().SetPosition(Vec3(0, -4.5f, 0));
    floor.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(400, 1));
    for (int i = 0; i < 199; ++i) {
        engine::SceneObject& s = engine::CreateObject("Shelf");
        s.GetTransform().SetPosition(Vec3(-100.0f + (i % 50) * 4.0f, -2.0f + (i / 50) * 1.8f, 0));
        s.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(2.5f, 0.3f));
        s.AddComponent<engine::SpriteRenderer>().sortingOrder = i % 7;
    }
    return camera;
}
