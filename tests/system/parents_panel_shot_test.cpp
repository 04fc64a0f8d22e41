// The shipped parents' panel drawn headless in each language: gate and information panel. Every localised
// label shows a real text, DejaVu Sans has a glyph for every character, and each accented small letter is drawn
// with its accent: in the frame its ink starts well above that of the small letters of its line.
// PNGs go to DOLLHOUSE_SHOTS when set, else the test's temporary directory.
#include "backends/sdl/font.h"
#include "backends/sdl/render_device.h"
#include "engine/core/input_queue.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/platform/clock.h"
#include "engine/platform/open_url.h"
#include "engine/platform/screen.h"
#include "engine/platform/system_info.h"
#include "engine/top/register.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/parents/exit_gate.h"
#include "game/parents/parental_controller.h"
#include "game/parents/parents_components.h"
#include "game/parents/rate_pop_up.h"
#include "game/play/game_manager.h"
#include "game/shell/register.h"
#include "game/texts/game_texts_container_parental.h"
#include "game/texts/set_text_parental.h"
#include "game/texts/texts_components.h"
#include "tests/fixture.h"
#include "tests/test_settings.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Loads the shipped scene into a world with no window, steps it frame by frame, and judges it from
// component state and from pixels read back. Shoot fills the shared frame buffer and CheckLabels
// reads it through InkTop and DarkAt, so a label check belongs right after the shot it judges.
// Taps go through the input queue and take effect only once the world steps. The tests share one
// fixture, which builds the device, font, world and scene in that order and releases them in
// reverse.
constexpr int kW = 1280, kH = 720;
// UTF-32 text, so one element is one letter and find compares whole code points. A letter outside
// this set, such as ç or ñ, still gets the glyph check but no ink comparison.
const std::u32string kAccented = U"áéíóúàèìòùâêîôûãõ";
// Letters with neither ascender nor dot: their ink begins at the plain height of small letters,
// which is what an accent has to rise above. Adding t, i or d here would raise the reference and
// make good accents fail.
const std::u32string kSmall = U"acemnorsuvwxz";

// A variable that is set but empty counts as unset.
std::string ShotDir() {
    const char* d = TestSetting("DOLLHOUSE_SHOTS");
    return d && *d ? d : ::testing::TempDir();
}

class ParentsPanelShot : public DollhouseTest {
protected:
    // Types are registered before the scene that names them is loaded, and the device exists
    // before the font that draws with it. A failed assertion or a skip leaves later members null,
    // and TearDown still runs then.
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterTextsComponents();
        RegisterParentsComponents();
        RegisterShellComponents(); // the dialogs keep to the safe area
        engine::SetContentDir(DOLLHOUSE_SOURCE_DIR "/content");
        std::string err;
        // OpenGL is tried first and the software renderer second; a machine that offers neither
        // skips the tests instead of failing them.
        ctx_ = engine::sdl::OpenOffscreen(engine::sdl::RendererKind::OpenGL, kW, kH, err);
        if (!ctx_)
            ctx_ = engine::sdl::OpenOffscreen(engine::sdl::RendererKind::Software, kW, kH, err);
        if (!ctx_)
            GTEST_SKIP() << err;
        engine::SetCurrentRenderDevice(ctx_->device.get());
        font_ = std::make_unique<engine::sdl::SdlFontProvider>(ctx_->device.get());
        ASSERT_TRUE(font_->Ok());
        engine::Screen::SetSize(kW, kH);
        engine::Prefs::DeleteAll();
        // The year gate is fed 1980 and 2020 below. With the date held, these stay 45 and 5 years
        // back, whatever day the test runs.
        engine::Clock::SetFixed(1749988800); // June 2025
        // Clears what an earlier test may have left in this static, so a container found after the
        // load comes from this scene.
        GameTextsContainerParental::Instance = nullptr;
        world_ = std::make_unique<engine::World>();
        engine::Scenes::RegisterContentScenes();
        auto loaded = engine::Scenes::LoadNow("ParentsPanel", engine::LoadMode::Single);
        ASSERT_TRUE(loaded) << loaded.error();
        scene_ = *loaded;
        controller_ = scene_->Find("ParentsCanvas/Parents")->GetComponent<ParentalController>();
        ASSERT_NE(controller_, nullptr);
        ttf_ = TTF_OpenFont(engine::sdl::kDefaultFontPath, 24);
    }
    // The world goes first, while font and device still exist. The font holds a bare pointer to
    // the device that the context owns, so the context is released last, after the current device
    // has been unset.
    void TearDown() override {
        if (ttf_)
            TTF_CloseFont(ttf_);
        world_.reset();
        font_.reset();
        engine::SetCurrentRenderDevice(nullptr);
        ctx_.reset();
    }

    // Steps three frames, 0.05 s in all, so that a language or activation changed just before the
    // call has time to reach the picture. The pixels stay in frame_ for DarkAt until the next
    // shot.
    void Shoot(const std::string& name) {
        for (int i = 0; i < 3; ++i)
            world_->Step(1.0f / 60);
        frame_.clear();
        ASSERT_TRUE(ctx_->device->ReadFrame(frame_));
        EXPECT_TRUE(ctx_->device->SavePng(ShotDir() + "/" + name));
    }

    // Frame pixel under a point of a label's rectangle (x right, y down from its top-left corner).
    int DarkAt(engine::TextGraphic& label, float x, float y) {
        // The point becomes fractions u and v of the rectangle, which are then laid along the
        // world corners from the top left. With a 200 by 50 box, x 50 and y 25 give u 0.25 and v
        // 0.5. Going through the corners keeps the result right at any scale of the canvas.
        auto* rt = label.Rect();
        engine::Vec3 c[4];
        rt->GetWorldCorners(c); // BL, TL, TR, BR
        const engine::Rect r = rt->GetRect();
        const float u = x / r.width, v = y / r.height;
        engine::Vec3 w{c[1].x + (c[2].x - c[1].x) * u + (c[0].x - c[1].x) * v,
                       c[1].y + (c[2].y - c[1].y) * u + (c[0].y - c[1].y) * v, 0};
        const engine::Vec2 s = engine::FindCanvas(label.Object())->WorldToScreen(w);
        // Screen points count up from the bottom while frame rows count down from the top, so
        // screen y 0 is row 719 and y 719 is row 0.
        const int px = static_cast<int>(s.x), py = kH - 1 - static_cast<int>(s.y);
        if (px < 0 || py < 0 || px >= kW || py >= kH)
            return 0;
        // Four bytes per pixel, rows without padding. Only the first two channels are compared, so
        // dark blue ink counts as dark too.
        const auto* p = &frame_[(static_cast<std::size_t>(py) * kW + px) * 4];
        return p[0] < 110 && p[1] < 110 ? 1 : 0;
    }

    // Taps the middle of an interface element, as a finger would.
    void Tap(const std::string& path) {
        // A missing path ends only this helper, not the calling test, which goes on with the
        // failure recorded.
        engine::SceneObject* o = scene_->Find(path);
        ASSERT_NE(o, nullptr) << path;
        engine::Vec3 c[4];
        o->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
        const engine::Vec2 p = engine::FindCanvas(*o)->WorldToScreen({(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, 0});
        // Press and release get a step each, so the interface sees them in separate frames.
        engine::InputQueue::Push(engine::InputEvent::Down(p));
        world_->Step(1.0f / 60);
        engine::InputQueue::Push(engine::InputEvent::Up(p));
        world_->Step(1.0f / 60);
    }

    // The first row (rectangle units from the top) with ink in a character's cell.
    float InkTop(engine::TextGraphic& label, const engine::TextCharacterInfo& c) {
        // Samples the middle of each unit square, row by row, and stops at the first dark one. A
        // cell without ink gives its bottom edge, so a letter that was not drawn at all fails the
        // accent comparison as well.
        for (float y = c.y0; y < c.y1; y += 1)
            for (float x = c.x0; x < c.x1; x += 1)
                if (DarkAt(label, x + 0.5f, y + 0.5f))
                    return y;
        return c.y1;
    }

    // Checks every active localised label of a panel in the frame; returns how many accented letters were verified.
    int CheckLabels(engine::SceneObject& panel, LanguageCode language) {
        int accents = 0;
        // The search also returns bindings on objects that are switched off; these are not in the
        // frame, so they are passed over.
        for (SetTextParental* binding : panel.GetComponentsInChildren<SetTextParental>()) {
            if (!binding->Object().ActiveInHierarchy())
                continue;
            SCOPED_TRACE(binding->textCode);
            const std::string shown = binding->GetRawText();
            EXPECT_EQ(binding->language_, language);
            // Texts that stand for a failed lookup. The first may be part of a longer message, so
            // it is searched for; the other two are compared whole.
            EXPECT_EQ(shown.find("Key Not Found"), std::string::npos);
            EXPECT_NE(shown, "NoTextFound");
            EXPECT_NE(shown, "Missing");
            // A binding without a text graphic has its text checked above but has nothing to
            // measure or look for in the frame.
            auto* label = binding->Object().GetComponent<engine::TextGraphic>();
            if (!label)
                continue;
            // Every language fits its box: a longer translation is laid out smaller, never over the edges.
            const engine::Rect box = label->Rect()->GetRect();
            for (const auto& c : label->GetTextInfo().characterInfo)
                if (c.isVisible) {
                    // Half a unit of tolerance on each side: in a box 200 wide a right edge at
                    // 200.4 passes and one at 200.6 fails.
                    EXPECT_GE(c.x0, -0.5f) << "U+" << std::hex << unsigned(c.character);
                    EXPECT_LE(c.x1, box.width + 0.5f) << "U+" << std::hex << unsigned(c.character);
                    EXPECT_GE(c.y0, -0.5f) << "U+" << std::hex << unsigned(c.character);
                    EXPECT_LE(c.y1, box.height + 0.5f) << "U+" << std::hex << unsigned(c.character);
                }
            // Decoded first, because the glyph query takes a code point and an accented letter is
            // more than one byte in UTF-8.
            for (char32_t ch : engine::DecodeUtf8(shown)) {
                if (ch < 0x80)
                    continue;
                // A font that could not be opened fails here at the first character beyond ASCII,
                // since SetUp does not check it.
                EXPECT_TRUE(ttf_ && TTF_GlyphIsProvided32(ttf_, ch)) << "U+" << std::hex << unsigned(ch);
            }
            if (label->color.r > 0.5f)
                continue; // light text on a button: no dark ink to look for
            const engine::TextInfo& info = label->GetTextInfo();
            for (const auto& acc : info.characterInfo) {
                if (!acc.isVisible || kAccented.find(acc.character) == std::u32string::npos)
                    continue;
                // The reference must share the accented letter's line, as heights on different
                // lines say nothing about each other. The loop runs on to the end, so the last
                // fitting letter of the line is taken.
                const engine::TextCharacterInfo* small = nullptr;
                for (const auto& c : info.characterInfo)
                    if (c.isVisible && c.lineNumber == acc.lineNumber &&
                        kSmall.find(c.character) != std::u32string::npos)
                        small = &c;
                // A line with no such letter, for example one all in capitals, gives nothing to
                // compare with. It is left out of the count, and the tests ask for a minimum total
                // for that reason.
                if (!small)
                    continue;
                const float accTop = InkTop(*label, acc), smallTop = InkTop(*label, *small);
                // Smaller means higher, and the accent must rise by more than two units. With
                // small letters starting at 14, an accented one starting at 11 passes and one
                // starting at 12 fails.
                EXPECT_LT(accTop, smallTop - 2) << "no accent drawn on U+" << std::hex << unsigned(acc.character);
                ++accents;
            }
        }
        return accents;
    }

    std::unique_ptr<engine::sdl::OffscreenContext> ctx_;
    std::unique_ptr<engine::sdl::SdlFontProvider> font_;
    std::unique_ptr<engine::World> world_;
    engine::Scene* scene_ = nullptr;
    ParentalController* controller_ = nullptr;
    TTF_Font* ttf_ = nullptr;
    std::vector<std::uint8_t> frame_;
};

// Each pass sets the language, reopens the panel at its gate, shoots and checks it, then enters a
// year and does the same with the information panel.
TEST_F(ParentsPanelShot, EveryLanguageDrawsItsTextsWithAccents) {
    ASSERT_NE(GameTextsContainerParental::Instance.Get(), nullptr);
    int accents = 0;
    for (LanguageCode language : kAllLanguageCodes) {
        const std::string name(LanguageCodeName(language));
        SCOPED_TRACE(name);
        GameTextsContainerParental::Instance->language_ = language;
        controller_->isAdult = false;
        // Switched off and on only after the language and the flag are set, so the panel starts
        // over at the gate. The previous pass ended with the information panel open.
        controller_->Object().SetActive(false);
        controller_->Object().SetActive(true);
        Shoot("parents_gate_" + name + ".png");
        EXPECT_TRUE(controller_->numeros->ActiveInHierarchy());
        accents += CheckLabels(*controller_->numeros, language);
        // The digits go straight to the controller here; the test below enters them by tapping the
        // keys.
        for (int d : {1, 9, 8, 0})
            controller_->PutChar(d);
        Shoot("parents_info_" + name + ".png");
        EXPECT_TRUE(controller_->info->ActiveInHierarchy());
        // The information panel is drawn over the gate, which stays active behind it.
        accents += CheckLabels(*controller_->info, language);
    }
    // CheckLabels skips what it cannot compare, so without a minimum the test could pass with no
    // accent looked at.
    EXPECT_GT(accents, 10);
}

} // namespace

namespace {

// Enters the panel by real taps, then sends every exit through three attempts: a refused year, the
// back key and an accepted year. The order matters, because the list of opened addresses must stay
// empty up to the last attempt.
TEST_F(ParentsPanelShot, EveryButtonAndLinkOfThePanelOpensOnlyThroughTheParentsGate) {
    engine::Application::ClearOpenedUrls();
    const std::string panel = "ParentsCanvas/Parents/";
    const std::string pad = "Persistent/GateCanvas/Gate/Numeros/Pad/";
    world_->Step(1.0f / 60);
    for (const char* key : {"Key1", "Key9", "Key8", "Key0"})
        Tap(panel + "Numeros/Pad/" + key);
    EXPECT_EQ(controller_->Entry(), "1980");
    EXPECT_TRUE(controller_->info->ActiveSelf());
    world_->Step(1.0f / 60);
    ExitGate* gate = ExitGate::Instance.Get();
    ASSERT_NE(gate, nullptr);
    engine::SceneObject* overlay = scene_->Find("Persistent/GateCanvas/Gate");
    ASSERT_NE(overlay, nullptr);

    // Where the contact link of the rich text lies on the screen: the middle of its first character.
    auto* contact = scene_->Find(panel + "Info/Content/Contact")->GetComponent<engine::RichText>();
    ASSERT_NE(contact, nullptr);
    const engine::TextInfo& info = contact->GetTextInfo();
    ASSERT_FALSE(info.linkInfo.empty());
    // The link stores the index of its first character in the laid-out text, so the tap point
    // follows the layout instead of being a fixed position.
    const engine::TextCharacterInfo& first = info.characterInfo[info.linkInfo[0].linkTextfirstCharacterIndex];
    engine::Vec3 c[4];
    contact->Rect()->GetWorldCorners(c);
    const engine::Rect r = contact->Rect()->GetRect();
    const float u = (first.x0 + first.x1) / 2 / r.width, v = (first.y0 + first.y1) / 2 / r.height;
    // Worked out once and used for all three attempts, so the contact text has to stay where it is
    // while the gate opens and closes.
    const engine::Vec2 linkAt = engine::FindCanvas(contact->Object())
                                    ->WorldToScreen({c[1].x + (c[2].x - c[1].x) * u + (c[0].x - c[1].x) * v,
                                                     c[1].y + (c[2].y - c[1].y) * u + (c[0].y - c[1].y) * v, 0});
    // Unlike Tap, takes a screen point and moves the pointer there one frame before pressing.
    const auto tapAt = [&](engine::Vec2 p) {
        engine::InputQueue::Push(engine::InputEvent::Move(p));
        world_->Step(1.0f / 60);
        engine::InputQueue::Push(engine::InputEvent::Down(p));
        world_->Step(1.0f / 60);
        engine::InputQueue::Push(engine::InputEvent::Up(p));
        world_->Step(1.0f / 60);
    };

    struct Exit {
        std::string button; // empty: the contact link
        std::string address;
    };
    // Most expected addresses are read from the controller or the link itself, so changing one
    // there does not break the test. The rating address is built from the application's own id.
    const Exit exits[] = {
        {"Store/Rate", "market://details?id=" + engine::SystemInfo::ApplicationId()},
        {"Store/More", controller_->URL_MORE_Android},
        {"Site/Website", controller_->URL_TAVRIN},
        {"Site/Privacy", std::string(ParentalController::kPrivacyPolicyUrl)},
        {"Social/Twitter", controller_->URL_TWITTER},
        {"Social/Facebook", controller_->URL_FACEBOOK},
        {"Social/Instagram", controller_->URL_INSTAGRAM},
        {"Social/TikTok", controller_->URL_TIKTOK},
        {"", info.linkInfo[0].GetLinkID()},
    };
    const auto press = [&](const Exit& e) {
        if (e.button.empty())
            tapAt(linkAt);
        else
            Tap(panel + "Info/Content/" + e.button);
    };
    for (const Exit& e : exits) {
        SCOPED_TRACE(e.button.empty() ? "contact link" : e.button);
        // Emptied for each exit, so the checks below see only what this one opened.
        engine::Application::ClearOpenedUrls();
        // A wrong year: the gate closes and nothing opens.
        press(e);
        ASSERT_TRUE(overlay->ActiveSelf());
        // The gate holds the address while it waits for the year, which shows that the button
        // handed over the right one.
        EXPECT_EQ(gate->Pending(), e.address);
        // 2020 is five years before the fixed date, so the gate must refuse it.
        for (const char* key : {"Key2", "Key0", "Key2", "Key0"})
            Tap(pad + key);
        EXPECT_FALSE(overlay->ActiveSelf());
        // The back key: the gate closes, the panel stays, nothing opens.
        press(e);
        ASSERT_TRUE(overlay->ActiveSelf());
        engine::InputQueue::Push(engine::InputEvent::Key("Escape"));
        // A third of a second of frames lets the key be handled and the gate close before the
        // state is read.
        for (int i = 0; i < 20; ++i)
            world_->Step(1.0f / 60);
        EXPECT_FALSE(overlay->ActiveSelf());
        EXPECT_TRUE(controller_->Object().ActiveSelf());
        // The list has not been emptied since the start of this pass, so this covers the refused
        // year as well as the back key.
        EXPECT_TRUE(engine::Application::OpenedUrls().empty());
        // A right one: the address opens, once.
        press(e);
        ASSERT_TRUE(overlay->ActiveSelf());
        EXPECT_TRUE(engine::Application::OpenedUrls().empty());
        for (const char* key : {"Key1", "Key9", "Key8", "Key0"})
            Tap(pad + key);
        EXPECT_FALSE(overlay->ActiveSelf());
        // Comparing the whole list catches a second opening as well as a wrong address.
        EXPECT_EQ(engine::Application::OpenedUrls(), std::vector<std::string>{e.address});
    }
    Tap(panel + "Info/Close");
    for (int i = 0; i < 20; ++i)
        world_->Step(1.0f / 60);
    EXPECT_FALSE(controller_->Object().ActiveSelf());
}

// The prompt is loaded next to the panel's scene, whose text container supplies the language for
// its labels.
TEST_F(ParentsPanelShot, RatePromptShowsInEveryLanguage) {
    GameManager::Instance = nullptr;
    engine::CreateObject("GameManager").AddComponent<GameManager>();
    // Must be set before the scene is loaded: a stored 1 is the state in which the prompt comes
    // up.
    engine::Prefs::SetInt("rated", 1);
    auto loaded = engine::Scenes::LoadNow("RatePrompt", engine::LoadMode::Additive);
    ASSERT_TRUE(loaded) << loaded.error();
    engine::Scene* prompt = *loaded;
    engine::SceneObject* popUp = prompt->Find("RateCanvas/Rate/PopUp");
    ASSERT_NE(popUp, nullptr);
    // Hidden so that its ink cannot be taken for that of the prompt when the frame is searched.
    scene_->Find("ParentsCanvas/Parents")->SetActive(false);
    int accents = 0;
    for (LanguageCode language : kAllLanguageCodes) {
        const std::string name(LanguageCodeName(language));
        SCOPED_TRACE(name);
        // Here the prompt is not switched off and on, so its labels have to follow the new
        // language during the steps that Shoot runs.
        GameTextsContainerParental::Instance->language_ = language;
        Shoot("rate_prompt_" + name + ".png");
        ASSERT_TRUE(popUp->ActiveSelf());
        accents += CheckLabels(*popUp, language);
    }
    EXPECT_GT(accents, 3);
    prompt->Find("RateCanvas/Rate")->GetComponent<RatePopUp>()->No();
    EXPECT_FALSE(popUp->ActiveSelf());
    // Refusing puts the stored 1 back to 0.
    EXPECT_EQ(engine::Prefs::GetInt("rated"), 0);
}

} // namespace
