// The house scene drawn headless with the ad manager on the game's linked service stand-in: a banner strip at
// the bottom of the house, then an interstitial over it. Checks pixels of the strip and the close button and
// writes ads_house_banner.png and ads_house_interstitial.png (to DOLLHOUSE_SHOTS_DIR, else shots/).
#include "backends/sdl/font.h"
#include "backends/sdl/render_device.h"
#include "engine/core/main_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/platform/screen.h"
#include "game/ads/admob_ads_manager.h"
#include "game/components.h"
#include "services/ads/ad_engine_link.h"
#include "services/ads/ad_layout.h"
#include "tests/fixture.h"
#include "tests/system/system_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

constexpr int kW = 1280, kH = 720;

using system_support::ShotsDir;

struct HouseShot : DollhouseTest {
    void SetUp() override {
        RegisterGameComponents(); // the house scene carries the game's components
        std::string error;
        ctx = system_support::OpenShotContext(kW, kH, error);
        if (!ctx)
            GTEST_SKIP() << error;
        engine::SetCurrentRenderDevice(ctx->device.get());
        fonts = std::make_unique<engine::sdl::SdlFontProvider>(ctx->device.get());
        engine::SetCurrentFontProvider(fonts.get());
        engine::Screen::SetSize(kW, kH);
        // A private preference store: the house's rating prompt counts launches there and would cover the strip.
        dataDir = std::filesystem::temp_directory_path() / ("dollhouse-house-shot-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDir);
        engine::SetDataDir(dataDir.string());
        engine::Prefs::Reload();
        world = std::make_unique<engine::World>();
        // The test's environment may not name the content folder; the source tree's is the one under test.
        if (!std::filesystem::exists(engine::ContentPath("scenes/02_Main.json")))
            engine::SetContentDir(DOLLHOUSE_SOURCE_DIR "/content");
        engine::Scenes::RegisterContentScenes();
        if (!engine::Scenes::FileFor("02_Main"))
            GTEST_SKIP() << "no house scene";
        // The scene's own components are not this test's subject (the plain-backdrop shots always run).
        if (auto loaded = engine::Scenes::LoadNow("02_Main", engine::LoadMode::Single); !loaded)
            GTEST_SKIP() << "house scene does not load here: " << loaded.error();
    }
    void TearDown() override {
        world.reset();
        service.reset();
        engine::SetCurrentFontProvider(nullptr);
        fonts.reset();
        engine::SetCurrentRenderDevice(nullptr);
        ctx.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(service->WaitIdle()) << "the ad service never went idle";
            world->Step(1 / 30.0f);
        }
    }
    std::array<int, 3> Pixel(int x, int y) {
        std::vector<std::uint8_t> rgba;
        EXPECT_TRUE(ctx->device->ReadFrame(rgba));
        const auto* p = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
        return {p[0], p[1], p[2]};
    }

    std::filesystem::path dataDir;
    std::unique_ptr<engine::sdl::OffscreenContext> ctx;
    std::unique_ptr<engine::sdl::SdlFontProvider> fonts;
    std::unique_ptr<engine::World> world;
    std::shared_ptr<services::ads::AdService> service = std::make_shared<services::ads::AdService>();
};

} // namespace

TEST_F(HouseShot, BannerThenInterstitialOverTheHouse) {
    // The house's persistent root brings a manager; a second one would remove itself.
    AdmobAdsManager* inScene = AdmobAdsManager::Instance.Get();
    auto& ads = inScene ? *inScene : engine::CreateObject("AdmobAdsManager").AddComponent<AdmobAdsManager>();
    ads.m_testMode = true;
    ads.m_useBanner = ads.m_useInterstitial = true;
    ads.SetService(service);
    services::ads::LinkAdServiceToEngine(*world, service);
    ads.ShowBanner();
    Frames(5);
    ASSERT_EQ(service->VisibleBanners().size(), 1u);
    auto strip = services::ads::LayoutBanner(services::ads::AdSize::AnchoredAdaptiveFullWidth(),
                                             services::ads::AdPosition::Bottom, kW, kH, engine::Screen::Dpi());
    EXPECT_TRUE(ctx->device->SavePng((ShotsDir() / "ads_house_banner.png").string()));
    EXPECT_EQ(Pixel(4, int(strip.y + strip.h / 2)), (std::array<int, 3>{120, 90, 200}));

    ASSERT_TRUE(ads.WillInterstitialBeShown());
    ads.ShowInterstitialAd();
    Frames(3);
    EXPECT_TRUE(world->Paused());
    EXPECT_TRUE(ctx->device->SavePng((ShotsDir() / "ads_house_interstitial.png").string()));
    auto close = services::ads::LayoutFullScreen(kW, kH).closeButton;
    EXPECT_EQ(Pixel(int(close.x + 3), int(close.y + 3)), (std::array<int, 3>{245, 245, 245}));
}
