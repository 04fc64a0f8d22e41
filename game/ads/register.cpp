/*
 * Makes the ad components and their enumerations known to the engine under the text names by which
 * scene data refers to them. The whole block runs inside std::call_once on a function-local flag,
 * so a second call returns without registering again, and a call from another thread waits until
 * the first has finished. Enumerations go in before the two component types.
 */
#include "game/ads/register.h"

#include "engine/data/component_registry.h"
#include "game/ads/admob_ads_manager.h"
#include "game/ads/app_open_ad_loading.h"

#include <mutex>

void RegisterAdsComponents() {
    static std::once_flag once;
    std::call_once(once, [] {
        using M = AdmobAdsManager;
        // Each pair ties a text name to an enumerator. The text is what data holds, so changing a
        // string breaks existing data, while an enumerator can be renamed freely in code.
        engine::RegisterEnum<M::ChildDirectedTag>({{"Unspecified", M::ChildDirectedTag::Unspecified},
                                                   {"False", M::ChildDirectedTag::False},
                                                   {"True", M::ChildDirectedTag::True}});
        engine::RegisterEnum<M::AdPosition>({{"Top", M::AdPosition::Top},
                                             {"Bottom", M::AdPosition::Bottom},
                                             {"TopLeft", M::AdPosition::TopLeft},
                                             {"TopRight", M::AdPosition::TopRight},
                                             {"BottomLeft", M::AdPosition::BottomLeft},
                                             {"BottomRight", M::AdPosition::BottomRight},
                                             {"Center", M::AdPosition::Center}});
        engine::RegisterEnum<M::BannerSize>(
            {{"STANDARD", M::BannerSize::STANDARD}, {"ADAPTIVE", M::BannerSize::ADAPTIVE}});
        // The last text differs from its enumerator: "AutoRotation" in data yields
        // ScreenOrientation::Unknown.
        engine::RegisterEnum<engine::ScreenOrientation>(
            {{"Portrait", engine::ScreenOrientation::Portrait},
             {"PortraitUpsideDown", engine::ScreenOrientation::PortraitUpsideDown},
             {"LandscapeLeft", engine::ScreenOrientation::LandscapeLeft},
             {"LandscapeRight", engine::ScreenOrientation::LandscapeRight},
             {"AutoRotation", engine::ScreenOrientation::Unknown}});
        engine::ComponentRegistry::Register<AdmobAdsManager>("AdmobAdsManager");
        engine::ComponentRegistry::Register<AppOpenAdLoading>("AppOpenAdLoading");
    });
}
