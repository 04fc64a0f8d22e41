/*
 * Tests the component that fills a label with the text for its code. It takes the text from the
 * shared container, retries while there is none, and looks the text up again when the language
 * changes. The tests build labels under a canvas, add a container before or after them, press
 * number keys and step frames before they read the labels. The last test checks which text
 * component is written when an object has several kinds.
 */
#include "engine/core/log.h"
#include "engine/top/register.h"
#include "engine/ui/canvas.h"
#include "game/texts/game_texts_container_parental.h"
#include "game/texts/set_text_parental.h"
#include "tests/game/support/game_fixture.h"

namespace {

class SetTextParentalTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine::RegisterEngineTypes();
        GameTextsContainerParental::Instance = nullptr;
        canvas_ = &engine::CreateObject("Canvas");
        canvas_->AddComponent<engine::Canvas>();
    }
    GameTextsContainerParental& MakeContainer() {
        return engine::CreateObject("Texts").AddComponent<GameTextsContainerParental>();
    }
    // The code is assigned after the component is added but before a frame is stepped, which is
    // early enough because the label is filled during a step.
    engine::Text& MakeLabel(const std::string& code) {
        auto& o = engine::CreateObject("Label " + code, &canvas_->GetTransform());
        auto& text = o.AddComponent<engine::Text>();
        o.AddComponent<SetTextParental>().textCode = code;
        return text;
    }
    engine::SceneObject* canvas_ = nullptr;
};

TEST_F(SetTextParentalTest, LabelsShowTheDeviceLanguageAndFollowSwitches) {
    engine::SystemInfo::SetLanguage("French");
    MakeContainer();
    auto& title = MakeLabel("PARENTS_TITLE");
    auto& rate = MakeLabel("RATE_US");
    Step();
    EXPECT_EQ(title.GetText(), "Espace parents");
    EXPECT_EQ(rate.GetText(), "Notez-nous");

    // Capturing starts after the first fill, so the count below covers the two switches and not
    // the initial lookup.
    engine::LogCapture log;
    PressKey("4");
    // Two frames, so the labels are up to date even if they run before the container handles the
    // key in the first one.
    Step(2);
    EXPECT_EQ(title.GetText(), "Area genitori");
    EXPECT_EQ(rate.GetText(), "Valutaci");
    PressKey("5");
    Step(2);
    EXPECT_EQ(title.GetText(), "Área dos pais");
    // One lookup, hence one log line of its code, per label per change.
    int titleLines = 0;
    for (const auto& line : log.Texts())
        titleLines += line == "PARENTS_TITLE";
    EXPECT_EQ(titleLines, 2);
}

TEST_F(SetTextParentalTest, LabelBeforeTheContainerKeepsTrying) {
    auto& label = MakeLabel("MORE_GAMES");
    Step(3);
    // Three frames without a container leave the text empty; no fallback is written that would
    // have to be replaced later.
    EXPECT_EQ(label.GetText(), "");
    engine::Prefs::SetString("idioma", "ES");
    MakeContainer();
    Step();
    EXPECT_EQ(label.GetText(), "Más juegos");
}

TEST_F(SetTextParentalTest, LabelWithoutCodeShowsMissingThenTheFallback) {
    MakeContainer();
    auto& label = MakeLabel("");
    auto& unknown = MakeLabel("NO_SUCH_CODE");
    Step();
    // An empty code is not looked up on the first fill, so the label shows a fixed word. The
    // language switch does look it up, and the empty code plus the suffix gives " Key Not Found"
    // with its leading space.
    EXPECT_EQ(label.GetText(), "Missing");
    EXPECT_EQ(unknown.GetText(), "NO_SUCH_CODE Key Not Found");
    PressKey("2");
    Step(2);
    EXPECT_EQ(label.GetText(), " Key Not Found");
}

TEST_F(SetTextParentalTest, WritesToOneLabelInOrderOfPreference) {
    // The first object carries both a plain and a rich text, the second, outside the canvas, just
    // a rich one. The plain text is preferred, and the rich text beside it must stay empty so the
    // words do not appear twice.
    MakeContainer();
    auto& both = engine::CreateObject("Both", &canvas_->GetTransform());
    auto& plain = both.AddComponent<engine::Text>();
    auto& rich = both.AddComponent<engine::RichText>();
    auto& binding = both.AddComponent<SetTextParental>();
    binding.textCode = "WEBSITE";
    auto& world = engine::CreateObject("World label");
    auto& worldRich = world.AddComponent<engine::RichText>();
    auto& worldBinding = world.AddComponent<SetTextParental>();
    worldBinding.textCode = "WEBSITE";
    Step();
    EXPECT_EQ(plain.GetText(), "Our website");
    EXPECT_EQ(rich.GetText(), "");
    EXPECT_EQ(binding.GetRawText(), "Our website");
    EXPECT_EQ(worldRich.GetText(), "Our website");
    EXPECT_EQ(worldBinding.textProComponent.Get(), &worldRich);
    // For the object outside the canvas the rich text is bound as textProComponent, and this other
    // reference stays unset.
    EXPECT_FALSE(worldBinding.textProUGUIComponent);
}

} // namespace
