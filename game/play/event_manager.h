// The play code's drag notifications, reached through EventManager::Instance. The first manager created
// registers itself; a later one stays idle. Besides the four notifications the manager counts the drags in
// progress, so that the colliders switched off by one drag stay off until every drag has ended.
#pragma once

#include "engine/core/component.h"
#include "engine/events/notification.h"

class EventManager : public engine::Component {
public:
    static engine::Ref<EventManager> Instance;

    engine::Notification<> ItemDragLeft;
    engine::Notification<> ItemDragRight;
    engine::Notification<> StartDraggingItem;
    engine::Notification<> StopDraggingItem;

    void Awake() override;

    // Drags begun and not yet ended, over every draggable object.
    int DragsInProgress() const { return dragsInProgress_; }
    void BeginDrag() { ++dragsInProgress_; }
    void EndDrag() {
        if (dragsInProgress_ > 0)
            --dragsInProgress_;
    }

private:
    int dragsInProgress_ = 0;
};
