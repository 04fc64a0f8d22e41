// The play code's drag notifications, reached through EventManager::Instance. The first manager created
// registers itself; a later one stays idle. Besides the four notifications the manager counts the drags in
// progress (placement leaves every auto-collider draggable out of its queries while any drag runs), and raises each
// edge notification at most once a frame, however many pressed items sit at that edge.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/notification.h"

class EventManager : public engine::Component {
public:
    static engine::Ref<EventManager> Instance;

    engine::Notification<> ItemDragLeft;
    engine::Notification<> ItemDragRight;
    engine::Notification<> StartDraggingItem;
    engine::Notification<> StopDraggingItem;

    void Awake() override;

    // ItemDragLeft / ItemDragRight, unless already raised in this frame: the view scrolls once per frame.
    void RaiseItemDragLeft();
    void RaiseItemDragRight();

    // Drags begun and not yet ended, over every draggable object.
    int DragsInProgress() const { return dragsInProgress_; }
    void BeginDrag() { ++dragsInProgress_; }
    void EndDrag() {
        if (dragsInProgress_ > 0)
            --dragsInProgress_;
    }

private:
    int dragsInProgress_ = 0;
    std::uint64_t leftFrame_ = ~std::uint64_t{0}, rightFrame_ = ~std::uint64_t{0};
};
