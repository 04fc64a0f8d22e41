// A small play world for the drag tests: a 1000x500 screen under a camera of size 5 at the origin (so the view is
// x -10..10, y -5..5 at 50 pixels per unit), the three play managers, and helpers that build surfaces and items
// and drive them with real pointer events through the engine's input queue.
#pragma once

#include <string>
#include <vector>

#include "engine/core/input_queue.h"
#include "engine/core/world.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/physics/collider.h"
#include "engine/physics/register.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/top/register.h"
#include "game/play/audio_manager.h"
#include "game/play/draggable.h"
#include "game/play/event_manager.h"
#include "game/play/game_manager.h"
#include "game/play/interaction_tags.h"
#include "game/play/register.h"

namespace playtest {

using engine::Vec2;
using engine::Vec3;

inline int SortingId(const char* name) {
    return engine::SortingLayer::NameToID(name);
}

struct PlayWorld {
    engine::World world;
    engine::Scene* scene = nullptr;
    engine::Camera* camera = nullptr;
    EventManager* events = nullptr;
    AudioManager* audio = nullptr;
    GameManager* game = nullptr;
    int edgeLeft = 0, edgeRight = 0, starts = 0, stops = 0;

    PlayWorld() {
        engine::RegisterPhysicsComponents();
        engine::RegisterEngineTypes(); // pointer hits go to what draws on top
        RegisterPlayComponents();
        engine::Screen::SetSize(1000, 500);
        engine::InputQueue::Clear();
        scene = &world.CreateScene("play");
        world.SetActiveScene(*scene);
        engine::InstallPointerInput(world);
        engine::SceneObject& cam = engine::CreateObject("Camera");
        camera = &cam.AddComponent<engine::Camera>();
        camera->SetOrthographicSize(5);
        cam.GetTransform().SetPosition(Vec3(0, 0, -10));
        engine::SceneObject& managers = engine::CreateObject("Managers");
        events = &managers.AddComponent<EventManager>();
        audio = &managers.AddComponent<AudioManager>();
        game = &managers.AddComponent<GameManager>();
        events->ItemDragLeft.Subscribe([this] { ++edgeLeft; });
        events->ItemDragRight.Subscribe([this] { ++edgeRight; });
        events->StartDraggingItem.Subscribe([this] { ++starts; });
        events->StopDraggingItem.Subscribe([this] { ++stops; });
    }
    ~PlayWorld() { engine::InputQueue::Clear(); }

    // An object built inactive, so that Awake sees every component added by the caller; Activate() wakes it.
    engine::SceneObject& Inactive(const std::string& name, Vec3 position, engine::Transform* parent = nullptr) {
        engine::SceneObject& o = engine::CreateObject(name, parent);
        o.SetActive(false);
        o.GetTransform().SetPosition(position);
        return o;
    }

    // A box collider on a physics layer; with `order` set it also draws on "Furniture" at that order.
    engine::SceneObject& Surface(const std::string& name, const char* layer, Vec3 center, Vec2 size,
                                 engine::Transform* parent = nullptr, int order = -1000) {
        engine::SceneObject& o = engine::CreateObject(name, parent);
        o.SetLayer(engine::Layers::NameToLayer(layer));
        o.GetTransform().SetPosition(center);
        o.AddComponent<engine::BoxCollider2D>().SetSize(size);
        if (order != -1000) {
            auto& r = o.AddComponent<engine::SpriteRenderer>();
            r.sortingLayerID = SortingId("Furniture");
            r.sortingOrder = order;
        }
        return o;
    }

    static void Tag(engine::SceneObject& o, std::vector<InteractionTag> tags) {
        o.AddComponent<InteractionsTags>().Tags = std::move(tags);
    }

    // A draggable item with a 1x1 collider and one sprite on "Items"; active unless told otherwise.
    Draggable& Item(const std::string& name, Vec3 position, engine::Transform* parent = nullptr,
                    std::initializer_list<std::string_view> surfaces = {"Floor", "Shelf", "Arms", "Mouth"},
                    bool activate = true) {
        engine::SceneObject& o = Inactive(name, position, parent);
        o.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(1, 1));
        auto& r = o.AddComponent<engine::SpriteRenderer>();
        r.sortingLayerID = SortingId("Items");
        auto& d = o.AddComponent<Draggable>();
        d.Surfaces = engine::LayerMask::Of(surfaces);
        if (activate)
            o.SetActive(true);
        return d;
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            world.Step(1.0f / 60.0f);
    }
    // Enough frames for every 0.2 s tween to finish.
    void Settle() { Frame(20); }

    Vec2 ToScreen(Vec2 w) const { return camera->WorldToScreenPoint(Vec3(w.x, w.y, 0)).XY(); }

    void PressScreen(Vec2 s, int id = 0) {
        engine::InputQueue::Push(engine::InputEvent::Down(s, id));
        Frame();
    }
    void MoveScreen(Vec2 s, int id = 0) {
        engine::InputQueue::Push(engine::InputEvent::Move(s, id));
        Frame();
    }
    void ReleaseScreen(Vec2 s, int id = 0) {
        engine::InputQueue::Push(engine::InputEvent::Up(s, id));
        Frame();
    }
    void Press(Vec2 w, int id = 0) { PressScreen(ToScreen(w), id); }
    void Move(Vec2 w, int id = 0) { MoveScreen(ToScreen(w), id); }
    void Release(Vec2 w, int id = 0) { ReleaseScreen(ToScreen(w), id); }

    // Press at `from`, move in `steps` steps to `to` (the first step starts the drag), release there.
    void Drag(Vec2 from, Vec2 to, int steps = 6, int id = 0) {
        Press(from, id);
        for (int i = 1; i <= steps; ++i)
            Move(from + (to - from) * (static_cast<float>(i) / steps), id);
        Release(to, id);
    }
};

inline Vec2 WorldXY(const Draggable& d) {
    return d.GetTransform().Position().XY();
}

} // namespace playtest
