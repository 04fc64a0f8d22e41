// AppOpenAdLoading: the start-up cover. On its first frame it holds the application's start (m_StopApp), counts
// the launch under PP_TIMES_OPENED and, on every N-th launch (the manager's app-open frequency), waits up to 2 s
// for an app-open ad and shows it; otherwise it only shows the cover for 2 s. m_InitApp releases the start exactly
// once, whatever happens: the ad closes, is refused or fails to present, or the hard time limit runs out.
#pragma once

#include "engine/core/bound_event.h"
#include "engine/core/component.h"
#include "engine/core/notification.h"
#include "game/shell/back_key.h"

namespace engine {
template <class S> class StructBuilder;
}

class AppOpenAdLoading : public engine::Component {
public:
    static constexpr const char* PP_TIMES_OPENED = "WgFZ^su8waxV8aDD4yU$g$Y";

    engine::Ref<engine::SceneObject> m_loadingObject;
    engine::BoundEvent<> m_StopApp;
    engine::BoundEvent<> m_InitApp;
    engine::RoutineHandle m_waitForAppOpenAdCR;
    // Seconds after which the start is released when no ad holds the cover; a shown ad keeps it until it ends.
    float m_coverTimeLimit = 10;

    static void Reflect(engine::StructBuilder<AppOpenAdLoading>& r);

    void Start() override;
    void OnDestroy() override;

    void Show();
    void Hide();
    engine::Routine WaitAndHide(bool isFake, bool appOpenAdLoaded);
    void OnAppOpenAdLoaded();
    void OnAppOpenAdClosed();
    void StopApp();
    void InitApp();

    // Whether the start has been released (m_InitApp raised).
    bool Released() const { return released_; }

private:
    void ShowAdOverCover();
    engine::Routine Guard(double limit);

    engine::Subscription<> loadedListener_;
    engine::Subscription<> closedListener_;
    bool released_ = false;
    bool adShowStarted_ = false;
    BackLayer coverLayer_; // while the cover shows, a back press does nothing below it
};
