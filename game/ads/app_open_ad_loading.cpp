#include "game/ads/app_open_ad_loading.h"

#include <limits>

#include "engine/core/world.h"
#include "engine/data/prefs.h"
#include "engine/data/reflection.h"
#include "game/ads/admob_ads_manager.h"

void AppOpenAdLoading::Reflect(engine::StructBuilder<AppOpenAdLoading>& r) {
    r.Field("m_loadingObject", &AppOpenAdLoading::m_loadingObject)
        .Field("m_StopApp", &AppOpenAdLoading::m_StopApp)
        .Field("m_InitApp", &AppOpenAdLoading::m_InitApp)
        .Field("m_coverTimeLimit", &AppOpenAdLoading::m_coverTimeLimit)
        .Op("Show", &AppOpenAdLoading::Show)
        .Op("Hide", &AppOpenAdLoading::Hide);
}

void AppOpenAdLoading::Start() {
    StopApp();
    AdmobAdsManager* manager = AdmobAdsManager::Instance.Get();
    if (!manager || !manager->m_useAppOpenAd || !manager->m_checkForAppOpenAdAtStartup) {
        released_ = true;
        InitApp();
        return;
    }
    manager->m_checkForAppOpenAdAtStartup = false;

    // A stored count out of range (edited or corrupt) starts the count again instead of overflowing.
    const int stored = engine::Prefs::GetInt(PP_TIMES_OPENED, 0);
    int n = stored >= 0 && stored < std::numeric_limits<int>::max() ? stored + 1 : 1;
    int frequency = manager->GetAppOpenAdFrequency();
    bool due = frequency != 0 && n % frequency == 0;
    engine::Prefs::SetInt(PP_TIMES_OPENED, due ? 0 : n);
    engine::Prefs::Save();

    bool loaded = false;
    if (due) {
        loaded = manager->IsAppOpenAdLoaded();
        if (!loaded)
            loadedListener_ =
                engine::Subscription<>(AdmobAdsManager::OnAppOpenAdLoaded, [this] { OnAppOpenAdLoaded(); });
        closedListener_ = engine::Subscription<>(AdmobAdsManager::OnAppOpenAdClosed, [this] { OnAppOpenAdClosed(); });
    }
    StartRoutine(Guard(m_coverTimeLimit));
    m_waitForAppOpenAdCR = StartRoutine(WaitAndHide(!due, due && loaded));
}

void AppOpenAdLoading::OnDestroy() {
    loadedListener_.Reset();
    closedListener_.Reset();
}

void AppOpenAdLoading::Show() {
    if (m_loadingObject)
        m_loadingObject->SetActive(true);
    coverLayer_.Open(BackLayer::Cover);
}

void AppOpenAdLoading::Hide() {
    closedListener_.Reset();
    loadedListener_.Reset();
    if (m_loadingObject)
        m_loadingObject->SetActive(false);
    coverLayer_.Close();
    // The application may start only once, however many ways lead here.
    if (released_)
        return;
    released_ = true;
    InitApp();
}

engine::Routine AppOpenAdLoading::WaitAndHide(bool isFake, bool appOpenAdLoaded) {
    Show();
    if (isFake || !appOpenAdLoaded) {
        co_await engine::Wait(2);
        if (!isFake)
            loadedListener_.Reset();
        Hide();
        co_return;
    }
    // Due with an ad already loaded: nothing else would show it, so show it now.
    ShowAdOverCover();
}

void AppOpenAdLoading::OnAppOpenAdLoaded() {
    StopRoutine(m_waitForAppOpenAdCR);
    loadedListener_.Reset();
    ShowAdOverCover();
}

void AppOpenAdLoading::OnAppOpenAdClosed() {
    Hide();
}

void AppOpenAdLoading::ShowAdOverCover() {
    AdmobAdsManager* manager = AdmobAdsManager::Instance.Get();
    if (!manager) {
        Hide();
        return;
    }
    manager->ShowAppOpenAd();
    adShowStarted_ = true;
    // Refused: no close will come to end the cover.
    if (!manager->m_appOpenShowing)
        Hide();
}

// Ends the cover when a started show stops without a close (failed to present), and at the hard time limit
// unless the ad is still up: the interface must not come back on underneath a shown ad.
engine::Routine AppOpenAdLoading::Guard(double limit) {
    double end = engine::Time::Now() + limit;
    while (!released_) {
        AdmobAdsManager* manager = AdmobAdsManager::Instance.Get();
        const bool adUp = adShowStarted_ && manager && manager->m_appOpenShowing;
        const bool showEnded = adShowStarted_ && !adUp;
        if (showEnded || (engine::Time::Now() >= end && !adUp)) {
            Hide();
            co_return;
        }
        co_await engine::NextFrame();
    }
}

void AppOpenAdLoading::StopApp() {
    m_StopApp.Invoke();
}

void AppOpenAdLoading::InitApp() {
    m_InitApp.Invoke();
}
