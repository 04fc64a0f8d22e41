/*
 * Ties the camera lookup to scene loading through a subscription that the registered manager holds
 * from Awake to OnDestroy.
 */
#include "game/play/game_manager.h"

#include "engine/core/world.h"
#include "engine/data/reflection.h"
#include "engine/render/camera.h"

engine::Ref<GameManager> GameManager::Instance;

void GameManager::Awake() {
    if (Instance)
        return;
    Instance = this;
    RefreshCamera();
    engine::World& world = Object().Scene()->GetWorld();
    sceneLoadedToken_ = world.SceneLoaded().Subscribe([this](engine::Scene&, engine::LoadMode) { RefreshCamera(); });
}

void GameManager::OnDestroy() {
    // The token is still 0 in a manager that returned early from Awake, so that one has nothing to
    // unsubscribe.
    if (sceneLoadedToken_ != 0)
        Object().Scene()->GetWorld().SceneLoaded().Unsubscribe(sceneLoadedToken_);
    sceneLoadedToken_ = 0;
}

void GameManager::RefreshCamera() {
    // A held camera that still exists is kept, even after another scene loads.
    if (!MainCamera)
        MainCamera = engine::Camera::Main();
}

void GameManager::Reflect(engine::StructBuilder<GameManager>& r) {
    r.Field("MainCamera", &GameManager::MainCamera);
}
