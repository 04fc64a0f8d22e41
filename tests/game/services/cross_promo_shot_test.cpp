// The cross-promotion button drawn headless: first with its default picture, then with the picture that the
// remote configuration points to on a local test server. Writes cross_promo_default.png and
// cross_promo_remote.png (to DOLLHOUSE_SHOTS or the test temp dir) and checks the button's pixels.
#include <cstdlib>

#include <gtest/gtest.h>

#include "backends/sdl/render_device.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/top/register.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/services/remote_button.h"
#include "services/remote_config/remote_config.h"
#include "tests/game/services/picture_support.h"
#include "tests/game/services/service_test_support.h"
#include "tests/services/http/test_server.h"
#include "tests/test_settings.h"

namespace {

constexpr int kW = 320, kH = 240;

// An unset variable and an empty one both fall back to the test temp directory.
std::string ShotDir() {
    const char* d = TestSetting("DOLLHOUSE_SHOTS");
    return d && *d ? d : ::testing::TempDir();
}

struct Rgb {
    int r, g, b;
};

// Runs once for each renderer kind. SetUp opens an offscreen device and a local TLS server, the
// test steps the world and reads frames back into frame_, and TearDown takes it all apart in a
// fixed order.
class CrossPromoShot : public ::testing::TestWithParam<engine::sdl::RendererKind> {
protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        std::string err;
        ctx_ = engine::sdl::OpenOffscreen(GetParam(), kW, kH, err);
        // The skip leaves SetUp before the server starts, but TearDown still runs, so it has to
        // cope with an empty ctx_.
        if (!ctx_) {
            GTEST_SKIP() << err;
        }
        engine::SetCurrentRenderDevice(ctx_->device.get());
        engine::Screen::SetSize(kW, kH);
        // A picture worth recognising: yellow over magenta-red.
        png_ = testing_support::MakePng(64, 64, {250, 210, 20, 255}, {200, 20, 90, 255});
        // Both routes are registered before Start. The JSON is put together when a request
        // arrives, so the picture's URL is asked for only once the server is running.
        server_.Http().Get("/config.json", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"entries": {"cross_promo_img_android": ")" + server_.Url("/promo.png") +
                                R"(", "cross_promo_url_android": "market://details?id=com.example.other"}})",
                            "application/json");
        });
        server_.Http().Get("/promo.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(png_, "image/png");
        });
        server_.Start();
        services::RemoteConfigSettings s;
        s.url = server_.Url("/config.json");
        // The test server speaks TLS, so the client is given the test certificate authority to
        // check it against.
        s.caFile = testing_support::kTestCaFile;
        services::SetRemoteConfigSettings(s);
    }
    // The settings are global and are reset so that they don't reach the next test. The world goes
    // before the device because its scene shows a sprite whose texture that device created.
    void TearDown() override {
        services::SetRemoteConfigSettings({});
        world_.reset();
        data_.reset();
        engine::SetCurrentRenderDevice(nullptr);
        ctx_.reset();
    }

    // Rows run from the top, 4 bytes per pixel, and alpha is dropped. The centre (160, 120) starts
    // at byte (120 * 320 + 160) * 4 = 154240. Call Shoot first, since it fills frame_.
    Rgb At(int x, int y) const {
        const auto* p = &frame_[(static_cast<std::size_t>(y) * kW + x) * 4];
        return {p[0], p[1], p[2]};
    }
    void Shoot(const std::string& name) {
        frame_.clear();
        ASSERT_TRUE(ctx_->device->ReadFrame(frame_));
        EXPECT_TRUE(ctx_->device->SavePng(ShotDir() + "/" + name));
    }

    std::unique_ptr<engine::sdl::OffscreenContext> ctx_;
    std::string png_;
    // Optional, so that TearDown can end it at a chosen point, after the world.
    std::optional<testing_support::ServiceWorld> data_{"cross_promo_shot"};
    std::unique_ptr<engine::World> world_ = std::make_unique<engine::World>();
    std::vector<std::uint8_t> frame_;
    testing_support::TestServer server_{testing_support::TestServer::Tls::On};
};

TEST_P(CrossPromoShot, ButtonShowsTheDefaultThenTheRemotePicture) {
    world_->SetActiveScene(world_->CreateScene("shot"));
    engine::SceneObject& cam = engine::CreateObject("Main Camera");
    cam.GetTransform().SetPosition({0, 0, -10});
    auto& camera = cam.AddComponent<engine::Camera>();
    camera.SetOrthographicSize(1.2f);
    camera.SetBackgroundColor({0.85f, 0.92f, 1.0f, 1});

    // A single grey pixel stretched over the button is easy to tell from the yellow and red of the
    // remote picture.
    const std::uint8_t grey[4] = {120, 120, 120, 255};
    engine::TextureInfo t = ctx_->device->CreateTexture(grey, 1, 1);
    engine::SpriteRef defaultPicture = engine::CreateSprite(t.id, 1, 1, 0.5f, 0.5f);

    engine::CreateObject("Firebase").AddComponent<FirebaseManager>();
    auto& rc = engine::CreateObject("Remote").AddComponent<RemoteConfigManager>();
    rc.m_defaultCrossPromoImage_Android.handle = std::const_pointer_cast<engine::Sprite>(defaultPicture);
    rc.m_defaultCrossPromoLink_Android = "https://default.example/app";

    engine::SceneObject& canvasObj = engine::CreateObject("Canvas");
    canvasObj.AddComponent<engine::Canvas>();
    engine::SceneObject& buttonObj = engine::CreateObject("CrossPromoButton", &canvasObj.GetTransform());
    // The object stays inactive while its parts are added, so the button doesn't become active
    // before img points at its image.
    buttonObj.SetActive(false);
    auto& rect = buttonObj.AddComponent<engine::RectTransform>();
    rect.sizeDelta = {128, 128};
    auto& image = buttonObj.AddComponent<engine::Image>();
    buttonObj.AddComponent<engine::Button>();
    auto& button = buttonObj.AddComponent<RemoteButton>();
    button.img = &image;
    buttonObj.SetActive(true);

    // Only one step before the first shot: the default has to be captured while the remote picture
    // has not yet replaced it.
    world_->Step(1.0f / 60);
    // The suffix gives each renderer its own file, so the second run doesn't overwrite the first
    // one's picture.
    Shoot(std::string("cross_promo_default_") + (GetParam() == engine::sdl::RendererKind::OpenGL ? "gl" : "sw") +
          ".png");
    const Rgb before = At(kW / 2, kH / 2);
    EXPECT_NEAR(before.r, 120, 3);
    EXPECT_NEAR(before.g, 120, 3);

    // Keeps stepping the world while the configuration and then the picture are fetched. The extra
    // step after it draws a frame with the new picture before the shot.
    ASSERT_TRUE(testing_support::StepUntil(*world_, [&] { return rc.m_crossPromoInfoLoaded; }));
    world_->Step(1.0f / 60);
    Shoot(std::string("cross_promo_remote_") + (GetParam() == engine::sdl::RendererKind::OpenGL ? "gl" : "sw") +
          ".png");
    EXPECT_EQ(button.link, "market://details?id=com.example.other");
    // The button's upper half is yellow, its lower half red; outside it the camera's background.
    const Rgb upper = At(kW / 2, kH / 2 - 32);
    const Rgb lower = At(kW / 2, kH / 2 + 32);
    const Rgb outside = At(10, 10);
    EXPECT_GT(upper.r, 230);
    EXPECT_GT(upper.g, 190);
    EXPECT_LT(upper.b, 50);
    EXPECT_GT(lower.r, 180);
    EXPECT_LT(lower.g, 50);
    // The background's blue is 1.0, which reads back as 255.
    EXPECT_NEAR(outside.b, 255, 3);
}

INSTANTIATE_TEST_SUITE_P(Renderers, CrossPromoShot,
                         ::testing::Values(engine::sdl::RendererKind::OpenGL, engine::sdl::RendererKind::Software),
                         [](const auto& info) {
                             // Gives the two runs readable names in place of the indices 0 and 1.
                             return info.param == engine::sdl::RendererKind::OpenGL ? "OpenGL" : "Software";
                         });

} // namespace
