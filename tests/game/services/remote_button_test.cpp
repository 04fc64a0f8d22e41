/*
 * Checks that a cross-promotion button shows the manager's default picture and link until the
 * remote pair is ready, then switches to it, and that a press opens the link only after the
 * parents' gate is answered. No network is involved: the fixture plays the download's part by
 * writing the manager's fields and raising its ready event. The tests vary the order in which the
 * manager loads and the button is enabled, and the last one builds both from scene text.
 */
#include "game/services/remote_button.h"

#include <gtest/gtest.h>

#include "engine/data/scenes.h"
#include "engine/platform/open_url.h"
#include "engine/top/register.h"
#include "game/parents/exit_gate.h"
#include "game/services/services_components.h"
#include "tests/fixture.h"
#include "tests/game/services/service_test_support.h"

namespace {

// The path serves as a label, so tests can tell by text which sprite a button shows. The sprite is
// handed out as const, hence the cast.
engine::SpriteRef MakeSprite(const char* path) {
    auto s = engine::CreateSprite(0, 4, 4, 0.5f, 0.5f);
    std::const_pointer_cast<engine::Sprite>(s)->path = path;
    return s;
}

class RemoteButtonTest : public DollhouseTest {
protected:
    void SetUp() override {
        defaultSprite_ = MakeSprite("default.png");
        remoteSprite_ = MakeSprite("remote.png");
    }

    // The defaults are filled in before the world steps and before a button exists, so a button
    // made afterwards can find them.
    RemoteConfigManager& MakeManager() {
        auto& m = engine::CreateObject("Remote").AddComponent<RemoteConfigManager>();
        m.m_defaultCrossPromoImage_Android.handle = std::const_pointer_cast<engine::Sprite>(defaultSprite_);
        m.m_defaultCrossPromoLink_Android = "https://default.example/app";
        return m;
    }
    // What CargarRemoteConfigCross leaves once the picture is in.
    void Load(RemoteConfigManager& m) {
        m.m_crossPromoSprite = remoteSprite_;
        m.m_cross_promo_linkURL = "https://remote.example/app";
        m.m_crossPromoInfoLoaded = true;
        // Raised last, so a listener finds the picture, the link and the flag already in place.
        RemoteConfigManager::OnRemoteConfigReady.Raise();
    }
    struct Button {
        engine::SceneObject* object;
        engine::Image* image;
        RemoteButton* button;
    };
    Button MakeButton(bool active = true) {
        // Wired while inactive, as scene loading does before the first OnEnable.
        engine::SceneObject& o = engine::CreateObject("CrossPromo");
        o.SetActive(false);
        auto& image = o.AddComponent<engine::Image>();
        auto& button = o.AddComponent<RemoteButton>();
        button.img = &image;
        o.SetActive(active);
        return {&o, &image, &button};
    }
    // Presses the button and answers the parents' gate with an adult's year of birth.
    void PressAndAnswer(RemoteButton& button) {
        // The gate is made on first use, and a second press in the same test reuses it.
        if (!ExitGate::Instance)
            engine::CreateObject("Gate").AddComponent<ExitGate>();
        button.PressButton();
        ExitGate* gate = ExitGate::Instance.Get();
        ASSERT_TRUE(gate->IsOpen());
        // The press alone must open nothing, so the last URL opened may not be the one the gate is
        // holding. This also works for a second press in one test, because the button's link has
        // changed in between.
        EXPECT_TRUE(engine::Application::OpenedUrls().empty() ||
                    engine::Application::OpenedUrls().back() != gate->Pending());
        // The digits make 1990. No confirming call follows: the fourth digit completes the answer,
        // and the callers expect the URL to be open right after it.
        for (int digit : {1, 9, 9, 0})
            gate->PutChar(digit);
    }
    // Returns a reference, so the text for a missing sprite has to be static.
    static const std::string& Shown(const Button& b) {
        static const std::string none = "<none>";
        return b.image->sprite ? b.image->sprite->path : none;
    }

    // Declared before world_, so the data folder and the singletons are reset before the world is
    // built, and reset again only after it is gone.
    testing_support::ServiceWorld data_{"remote_button"};
    engine::World world_;
    engine::SpriteRef defaultSprite_;
    engine::SpriteRef remoteSprite_;
};

TEST_F(RemoteButtonTest, EnabledBeforeLoadShowsDefaultsThenSwitches) {
    RemoteConfigManager& m = MakeManager();
    Button b = MakeButton();
    world_.Step(0.016f);
    EXPECT_EQ(Shown(b), "default.png");
    PressAndAnswer(*b.button);
    Load(m);
    // No step since Load: the button switches inside the event itself.
    EXPECT_EQ(Shown(b), "remote.png");
    PressAndAnswer(*b.button);
    EXPECT_EQ(engine::Application::OpenedUrls(),
              (std::vector<std::string>{"https://default.example/app", "https://remote.example/app"}));
}

TEST_F(RemoteButtonTest, EnabledAfterLoadShowsRemoteAtOnce) {
    RemoteConfigManager& m = MakeManager();
    world_.Step(0.016f);
    Load(m);
    // The ready event has already passed, so the button can get the remote pair only by asking the
    // manager when it is enabled.
    Button b = MakeButton();
    EXPECT_EQ(Shown(b), "remote.png");
    EXPECT_EQ(b.button->link, "https://remote.example/app");
}

TEST_F(RemoteButtonTest, DisabledButtonIsNotUpdatedUntilEnabledAgain) {
    RemoteConfigManager& m = MakeManager();
    Button b = MakeButton();
    world_.Step(0.016f);
    b.object->SetActive(false);
    Load(m);
    EXPECT_EQ(Shown(b), "default.png");
    EXPECT_EQ(b.button->link, "https://default.example/app");
    // Enabling catches up on the event missed while disabled, again without a step.
    b.object->SetActive(true);
    EXPECT_EQ(Shown(b), "remote.png");
    EXPECT_EQ(b.button->link, "https://remote.example/app");
}

TEST_F(RemoteButtonTest, WithoutAManagerTheButtonKeepsItsSceneDataAndPressDoesNothing) {
    Button b = MakeButton();
    b.image->SetSprite(defaultSprite_);
    world_.Step(0.016f);
    EXPECT_EQ(Shown(b), "default.png");
    // No link has been given to the button yet, so this press opens nothing. Once one is set by
    // hand below, the same button goes through the gate without a manager.
    b.button->PressButton();
    EXPECT_TRUE(engine::Application::OpenedUrls().empty());
    b.button->link = "https://scene.example";
    PressAndAnswer(*b.button);
    EXPECT_EQ(engine::Application::OpenedUrls(), (std::vector<std::string>{"https://scene.example"}));
}

TEST_F(RemoteButtonTest, SceneDataFillsTheManagerSettings) {
    // The scene text names its components by type, so the types must be registered before it is
    // loaded.
    RegisterServicesComponents();
    engine::RegisterEngineTypes();
    // The iOS keys are left out to show that unset fields keep their defaults, the picture path
    // names a file that does not exist, and "img" names the object whose Image the button is to
    // use, here its own.
    const char* scene = R"({"objects": [
        {"name": "Services", "components": [
            {"type": "FirebaseManager"},
            {"type": "RemoteConfigManager",
             "m_crossPromo_Android": {"m_link": "url_key", "m_image": "img_key"},
             "m_defaultCrossPromoLink_Android": "market://details?id=com.example.other",
             "m_defaultCrossPromoImage_Android": "sprites/no_such_promo.png",
             "m_defaultCrossPromoLink_iOS": "https://apps.example/other"}]},
        {"name": "Button", "components": [{"type": "Image"}, {"type": "RemoteButton", "img": "Button"}]}
    ]})";
    auto loaded = engine::Scenes::LoadTextNow(scene, "ServicesTest", engine::LoadMode::Single);
    ASSERT_TRUE(loaded) << loaded.error();
    RemoteConfigManager* m = RemoteConfigManager::Instance.Get();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_crossPromo_Android.m_image, "img_key");
    EXPECT_EQ(m->m_crossPromo_Android.m_link, "url_key");
    EXPECT_EQ(m->m_crossPromo_iOS.m_image, "cross_promo_img_ios") << "unset fields keep their defaults";
    EXPECT_EQ(m->m_defaultCrossPromoLink_Android, "market://details?id=com.example.other");
    EXPECT_NE(FirebaseManager::Instance.Get(), nullptr);
    RemoteButton* button = engine::FindObject("Button")->GetComponent<RemoteButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->link, "market://details?id=com.example.other");
    ASSERT_TRUE(button->img);
    ASSERT_TRUE(m->m_defaultCrossPromoImage_Android) << "a missing file still gives a placeholder sprite";
    EXPECT_EQ(button->img->sprite.Get(), m->m_defaultCrossPromoImage_Android.Get());
}

} // namespace
