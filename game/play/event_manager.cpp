#include "game/play/event_manager.h"

engine::Ref<EventManager> EventManager::Instance;

void EventManager::Awake() {
    if (!Instance)
        Instance = this;
}
