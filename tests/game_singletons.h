// Clears the registered game singletons between tests that build whole game worlds, so each test starts with none
// and the first manager it creates registers again.
#pragma once

#include "game/ads/admob_ads_manager.h"
#include "game/house/camera_drag.h"
#include "game/house/rooms.h"
#include "game/minigames/piano.h"
#include "game/parents/exit_gate.h"
#include "game/play/audio_manager.h"
#include "game/play/event_manager.h"
#include "game/play/game_manager.h"
#include "game/shell/splash.h"
#include "game/shell/transition.h"

inline void ResetGameSingletons() {
    Transition::Instance = {};
    DDOL::current = {};
    CameraDrag::Instance = {};
    MusicMiniGameManager::instance = {};
    GameManager::Instance = {};
    EventManager::Instance = {};
    AudioManager::Instance = {};
    AdmobAdsManager::Instance = {};
    ExitGate::Instance = {};
    Main::ReturnViewX.reset();
}
