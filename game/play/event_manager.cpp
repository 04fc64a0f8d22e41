/*
 * Registers the shared manager and gates the two edge notifications, each by its own frame stamp.
 */
#include "game/play/event_manager.h"

#include "engine/core/world.h"

engine::Ref<EventManager> EventManager::Instance;

void EventManager::Awake() {
    if (!Instance)
        Instance = this;
}

void EventManager::RaiseItemDragLeft() {
    const std::uint64_t frame = engine::Time::FrameCount();
    if (leftFrame_ == frame)
        return;
    // Stamped before raising, so a listener that calls back in the same frame returns early.
    leftFrame_ = frame;
    ItemDragLeft.Raise();
}

void EventManager::RaiseItemDragRight() {
    const std::uint64_t frame = engine::Time::FrameCount();
    if (rightFrame_ == frame)
        return;
    rightFrame_ = frame;
    ItemDragRight.Raise();
}
