// A world for the house, piano and shell tests: every game component registered, a private data directory for
// the preference store, a 1000x500 screen, pointer input, and scene files written to a temporary content folder
// and registered by name, so that loads by name ("02_Main", "05_Room") and the transition run for real.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/input_queue.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/platform/screen.h"
#include "engine/tween/tween.h"
#include "game/ads/admob_ads_manager.h"
#include "game/components.h"
#include "game/house/camera_drag.h"
#include "game/minigames/piano.h"
#include "game/play/audio_manager.h"
#include "game/play/event_manager.h"
#include "game/play/game_manager.h"
#include "game/shell/splash.h"
#include "game/shell/transition.h"
#include "tests/fixture.h"
#include "tests/game_singletons.h"

namespace housetest {

class HouseWorld : public DollhouseTest {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("dollhouse-house-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "data");
        engine::SetDataDir((dir_ / "data").string());
        engine::Prefs::Reload();
        engine::Prefs::DeleteAll();
        RegisterGameComponents();
        engine::Screen::SetSize(1000, 500);
        world_ = std::make_unique<engine::World>();
        engine::InstallPointerInput(*world_);
    }
    void TearDown() override {
        world_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Writes a scene file and registers it under `name`.
    void SceneFile(const std::string& name, const std::string& json) {
        const auto path = dir_ / (name + ".json");
        std::ofstream(path) << json;
        engine::Scenes::Register(name, path.string());
    }
    engine::Scene* Load(const std::string& name) {
        auto loaded = engine::Scenes::LoadNow(name, engine::LoadMode::Single);
        EXPECT_TRUE(loaded) << loaded.error();
        return loaded.value_or(nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world_->Step(1.0f / 60.0f);
    }
    // Steps until `done` holds, at most `limit` frames; the number of frames taken, or -1.
    template <class F> int FramesUntil(F done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return i;
            world_->Step(1.0f / 60.0f);
        }
        return done() ? limit : -1;
    }
    void Tap(engine::Vec2 screen) {
        engine::InputQueue::Push(engine::InputEvent::Down(screen));
        Frames(1);
        engine::InputQueue::Push(engine::InputEvent::Up(screen));
        Frames(1);
    }
    // How many lines the ad manager writes about the banner while `scene` loads and runs its first frames: a
    // scene that asks for the banner gets at least one (even with banners off, the refusal is one).
    int BannerLinesLoading(const std::string& scene) {
        int lines = 0;
        const auto token =
            AdmobAdsManager::OnLogSent.Subscribe([&](const std::string&, AdmobAdsManager::AdLogContext c) {
                lines += c == AdmobAdsManager::AdLogContext::BANNER;
            });
        Load(scene);
        Frames(2);
        AdmobAdsManager::OnLogSent.Unsubscribe(token);
        return lines;
    }
    static engine::SceneObject* Find(const std::string& path) { return engine::FindObject(path, true); }
    static std::string ActiveName() {
        engine::Scene* s = engine::Scenes::Active();
        return s ? s->Name() : std::string();
    }

    std::filesystem::path dir_;
    std::unique_ptr<engine::World> world_;
};

// The persistent root every play scene carries: managers, and a transition whose cover sits under an overlay
// canvas. The first copy survives; later copies remove themselves.
inline std::string PersistentRoot(float transitionSpeed = 0.5f) {
    return R"({"name": "Persistent", "components": [{"type": "DDOL"}], "children": [
    {"name": "Managers", "components": [{"type": "EventManager"}, {"type": "AudioManager"}, {"type": "GameManager"},
                                        {"type": "AdmobAdsManager"}]},
    {"name": "TransitionCanvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"},
        {"type": "Transition", "transitionSpeed": )" +
           std::to_string(transitionSpeed) + R"(, "background": "Persistent/TransitionCanvas/Cover"}],
     "children": [{"name": "Cover", "components": [{"type": "RectTransform", "sizeDelta": [1000, 500]},
                                                  {"type": "Image", "color": [0.3, 0.6, 0.9, 1]}]}]}]})";
}

} // namespace housetest
