#include "game/play/game_manager.h"

void GameManager::Awake() {
    if (!Instance)
        Instance = this;
}
