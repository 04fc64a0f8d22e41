// Shared set-up for the analytics and cross-promotion tests: a fresh data directory, clean singletons and
// a helper that steps the world until a condition holds (service answers arrive on other threads).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "game/services/firebase_manager.h"
#include "game/services/remote_config_manager.h"

namespace testing_support {

using engine::LogCapture;

inline void ResetServiceSingletons() {
    FirebaseManager::Instance.Reset();
    FirebaseManager::OnFirebaseInitialized.Clear();
    RemoteConfigManager::Instance.Reset();
    RemoteConfigManager::OnRemoteConfigReady.Clear();
    engine::MainQueue::Clear();
}

class ServiceWorld {
public:
    explicit ServiceWorld(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / ("dollhouse_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::SetDataDir(dir_.string());
        ResetServiceSingletons();
    }
    ~ServiceWorld() {
        ResetServiceSingletons();
        engine::SetDataDir(""); // back to the environment's choice
        std::filesystem::remove_all(dir_);
    }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// Steps frames until `done` holds; false after `seconds` of wall time.
inline bool StepUntil(engine::World& world, const std::function<bool()>& done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        world.Step(0.016f);
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace testing_support
