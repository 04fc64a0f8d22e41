/*
 * Builds a parents' panel by hand and checks its year gate, its closing delay and its outgoing
 * links. Open activates the panel and steps once; Type then feeds digits to the controller, whose
 * verdict either shows the information or closes the panel a moment later. The clock is fixed, so
 * ages do not depend on the day the tests run. A valid entry sets isAdult, which outlasts closing
 * the panel and skips the gate next time. Links pass through a separate ExitGate, which asks for a
 * year of its own.
 */
#include "engine/core/input_queue.h"
#include "engine/top/register.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/parents/exit_gate.h"
#include "game/parents/parental_controller.h"
#include "tests/game/support/game_fixture.h"

namespace {

// 2025-06-15 12:00 UTC, local time one hour ahead.
constexpr int64_t kJune2025 = 1749988800;

class ParentalControllerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine::RegisterEngineTypes();
        // The second argument is the local offset in minutes, one hour east.
        engine::Clock::SetFixed(kJune2025, 60);
        engine::SystemInfo::SetApplicationId("com.example.dollhouse");
        auto& canvas = engine::CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>();
        panel_ = &engine::CreateObject("Parents", &canvas.GetTransform());
        // Inactive while it is being wired, so the controller's fields are filled in before Open
        // activates it for the first time.
        panel_->SetActive(false);
        auto& numeros = engine::CreateObject("Numeros", &panel_->GetTransform());
        auto& info = engine::CreateObject("Info", &panel_->GetTransform());
        auto& solution = engine::CreateObject("Solution", &numeros.GetTransform());
        auto& layout = engine::CreateObject("Layout", &info.GetTransform());
        layout.AddComponent<engine::RectTransform>();
        controller_ = &panel_->AddComponent<ParentalController>();
        controller_->numeros = &numeros;
        controller_->info = &info;
        controller_->solution = &solution.AddComponent<engine::Text>();
        controller_->_animNumeros = &numeros.AddComponent<engine::Animator>();
        controller_->_animInfo = &info.AddComponent<engine::Animator>();
        controller_->hlg = &layout.AddComponent<engine::VerticalLayoutGroup>();
    }
    void Open() {
        panel_->SetActive(true);
        Step();
    }
    void Type(const std::string& digits) {
        // PutChar takes the digit's value, not its character code, so the string must hold digits
        // only.
        for (char c : digits)
            controller_->PutChar(c - '0');
    }
    bool GateShown() const { return controller_->numeros->ActiveSelf(); }
    bool InfoShown() const { return controller_->info->ActiveSelf(); }
    bool PanelOpen() const { return panel_->ActiveSelf(); }

    engine::SceneObject* panel_ = nullptr;
    ParentalController* controller_ = nullptr;
};

TEST_F(ParentalControllerTest, TypedYearsOpenOrCloseAgainstTheLocalYear) {
    struct Case {
        const char* year;
        bool opens;
        bool closes;
    };
    // Against 2025 the accepted ages run from 18 to 100, both included: 2007 gives 18 and 1925
    // gives 100, while 2008 gives 17 and 1924 gives 101. A year still to come closes the panel,
    // and fewer than four digits bring no verdict.
    const Case cases[] = {
        {"2007", true, false}, {"1925", true, false}, {"2008", false, true}, {"1924", false, true},
        {"2030", false, true}, {"198", false, false}, {"19", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        // An earlier accepted year would otherwise skip the gate in this round.
        controller_->isAdult = false;
        Open();
        ASSERT_TRUE(GateShown());
        ASSERT_FALSE(InfoShown());
        Type(c.year);
        // Read before any step: the typed digits appear at once, while closing takes up to the 0.3
        // seconds waited next.
        EXPECT_EQ(controller_->solution->GetText(), c.year);
        StepSeconds(0.3f);
        EXPECT_EQ(controller_->isAdult, c.opens);
        EXPECT_EQ(InfoShown(), c.opens);
        EXPECT_EQ(PanelOpen(), !c.closes);
        panel_->SetActive(false);
    }
}

TEST_F(ParentalControllerTest, TheLocalCalendarYearCounts) {
    // 2025-12-31 23:30 UTC is already 2026 one hour east: 2008 gives 18.
    engine::Clock::SetFixed(1767223800, 60);
    Open();
    Type("2008");
    // The verdict falls with the fourth digit, so no step is needed. By the UTC year the result
    // would be 17 and the gate would refuse.
    EXPECT_TRUE(controller_->isAdult);
}

TEST_F(ParentalControllerTest, ReopeningAfterAValidEntrySkipsTheGate) {
    Open();
    Type("1980");
    EXPECT_TRUE(InfoShown());
    // Further taps on the pad behind the panel are ignored rather than judged as a wrong year.
    Type("5");
    StepSeconds(0.3f);
    EXPECT_TRUE(PanelOpen());
    // The fifth digit is not appended, and the old entry stays until the panel is opened again.
    EXPECT_EQ(controller_->Entry(), "1980");
    panel_->SetActive(false);
    Open();
    EXPECT_FALSE(GateShown());
    EXPECT_TRUE(InfoShown());
    EXPECT_EQ(controller_->Entry(), "");
}

TEST_F(ParentalControllerTest, BackKeyClosesTheGateOrTheInformationIn0_2Seconds) {
    for (bool adult : {false, true}) {
        SCOPED_TRACE(adult ? "information panel" : "gate");
        // With isAdult set the panel opens on the information, so the second round closes that
        // instead of the gate.
        controller_->isAdult = adult;
        Open();
        PressKey("Escape");
        // The two waits bracket the delay: still open after 0.15 seconds, closed by 0.25.
        StepSeconds(0.15f);
        EXPECT_TRUE(PanelOpen());
        StepSeconds(0.1f);
        EXPECT_FALSE(PanelOpen());
    }
}

TEST_F(ParentalControllerTest, PendingCloseDoesNotShutAReopenedPanel) {
    Open();
    controller_->CloseFromBackground();
    // A repeated request while the first is pending must not leave a second close behind.
    controller_->CloseFromBackground();
    StepSeconds(0.1f);
    // Happens halfway through the 0.2 second delay and with no step in between, so switching the
    // panel off and on has to cancel the close by itself. The 0.5 seconds that follow outlast the
    // delay.
    panel_->SetActive(false);
    panel_->SetActive(true);
    StepSeconds(0.5f);
    EXPECT_TRUE(PanelOpen());
}

TEST_F(ParentalControllerTest, OpeningRebuildsTheLayoutAtItsOrigin) {
    auto* rect = controller_->hlg->GetComponent<engine::RectTransform>();
    rect->SetAnchoredPosition({0, -400});
    controller_->isAdult = true;
    // Activated directly instead of through Open, because the position must be back at 0 before
    // any step runs.
    panel_->SetActive(true);
    EXPECT_EQ(rect->AnchoredPosition().y, 0.0f);
    Step();
    // The layout group is off after the first step and on again after the second, so the rebuild
    // is spread over two frames.
    EXPECT_FALSE(controller_->hlg->Enabled());
    Step();
    EXPECT_TRUE(controller_->hlg->Enabled());
}

TEST_F(ParentalControllerTest, EveryLinkOpensItsAddressOnlyThroughTheParentsGate) {
    auto& gate = engine::CreateObject("Gate").AddComponent<ExitGate>();
    controller_->URL_MORE_Android = "market://search?q=pub:Maker";
    controller_->URL_TWITTER = "https://twitter.example/maker";
    controller_->URL_INSTAGRAM = "https://instagram.example/maker";
    controller_->URL_FACEBOOK = "https://facebook.example/maker";
    controller_->URL_TIKTOK = "https://tiktok.example/@maker";
    controller_->URL_TAVRIN = "https://maker.example";
    Open();
    // Pairs each handler with the address it should ask for. RateApp has no field to set: its
    // address is built from the application id given in SetUp.
    const std::pair<void (ParentalController::*)(), std::string> links[] = {
        {&ParentalController::RateApp, "market://details?id=com.example.dollhouse"},
        {&ParentalController::MoreGames, "market://search?q=pub:Maker"},
        {&ParentalController::OpenTwitter, "https://twitter.example/maker"},
        {&ParentalController::OpenInstagram, "https://instagram.example/maker"},
        {&ParentalController::OpenFacebook, "https://facebook.example/maker"},
        {&ParentalController::OpenTiktok, "https://tiktok.example/@maker"},
        {&ParentalController::OpenTavrin, "https://maker.example"},
        {&ParentalController::OpenPrivacy, std::string(ParentalController::kPrivacyPolicyUrl)},
    };
    for (const auto& [open, address] : links) {
        // Cleared in each round, so the last check sees this link's address alone.
        engine::Application::ClearOpenedUrls();
        (controller_->*open)();
        EXPECT_TRUE(engine::Application::OpenedUrls().empty()) << address;
        ASSERT_TRUE(gate.IsOpen()) << address;
        EXPECT_EQ(gate.Pending(), address);
        for (char c : std::string("1990"))
            gate.PutChar(c - '0');
        EXPECT_FALSE(gate.IsOpen()) << address;
        EXPECT_EQ(engine::Application::OpenedUrls(), std::vector<std::string>{address});
    }

    engine::Application::ClearOpenedUrls();
    // A file address, an empty one and plain http are all turned down before the gate opens.
    controller_->URL_TWITTER = "file:///etc/passwd";
    controller_->URL_FACEBOOK = "";
    controller_->URL_TAVRIN = "http://maker.example";
    controller_->OpenTwitter();
    controller_->OpenFacebook();
    controller_->OpenTavrin();
    EXPECT_FALSE(gate.IsOpen());
    EXPECT_TRUE(engine::Application::OpenedUrls().empty());
}

TEST_F(ParentalControllerTest, TheGateOverThePanelTakesTheBackPressAndAWrongYear) {
    auto& gate = engine::CreateObject("Gate").AddComponent<ExitGate>();
    Open();
    Type("1990");
    controller_->OpenTwitter();
    ASSERT_TRUE(gate.IsOpen());
    engine::InputQueue::Push(engine::InputEvent::Key("Escape"));
    Step();
    EXPECT_FALSE(gate.IsOpen());
    // Thirty more steps give the panel time to close, had it taken the same key press as well.
    Step(30);
    EXPECT_TRUE(PanelOpen()) << "the back press closed the gate only";

    controller_->OpenTwitter();
    // 2024 gives an age of 1: the gate closes, the address is dropped and the panel beneath stays
    // open.
    for (char c : std::string("2024"))
        gate.PutChar(c - '0');
    EXPECT_FALSE(gate.IsOpen());
    EXPECT_TRUE(engine::Application::OpenedUrls().empty());
    EXPECT_TRUE(PanelOpen());

    // Without a gate nothing leaves the game.
    engine::Destroy(gate.Object());
    Step();
    controller_->OpenTwitter();
    EXPECT_TRUE(engine::Application::OpenedUrls().empty());
}

} // namespace
