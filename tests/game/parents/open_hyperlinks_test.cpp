/*
 * Feeds pointer events to a label with three links and checks how hovering colours them and where
 * clicks lead. The fixture steps once so that the text is laid out before a test searches it.
 * PointOver then finds a screen point for a link, MoveTo and Click push events and step the world,
 * and LinkColors reads the result back from the text mesh. An accepted click leaves its address
 * pending in an ExitGate, and it opens after a year has been typed there.
 */
#include "engine/input/pointer_dispatch.h"
#include "engine/platform/screen.h"
#include "engine/top/register.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/parents/exit_gate.h"
#include "game/parents/open_hyperlinks.h"
#include "tests/game/support/game_fixture.h"

#include <optional>

namespace {

// Mesh colours are compared as bytes, so the float colour goes through the engine's own conversion
// first.
const engine::Color32 kHover = engine::ToColor32({60.0f / 255.0f, 120.0f / 255.0f, 1.0f, 1.0f});

class OpenHyperlinksTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine::Screen::SetSize(800, 600);
        engine::RegisterEngineTypes();
        engine::InstallPointerInput(world_);
        auto& canvas = engine::CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>();
        auto& o = engine::CreateObject("Links", &canvas.GetTransform());
        auto& rect = o.AddComponent<engine::RectTransform>();
        rect.sizeDelta = {600, 200};
        label_ = &o.AddComponent<engine::RichText>();
        label_->text = R"(Read <link="https://a.example/one">one</link> or <link="market://details?id=x">two</link>)"
                       R"x( or <link="javascript:alert(1)">bad</link>)x";
        links_ = &o.AddComponent<OpenHyperlinks>();
        Step();
    }
    // A screen point over the given link (or over no link for -1, inside the rectangle).
    engine::Vec2 PointOver(int link) {
        // Tries every third pixel in both directions, which is fine enough to hit a letter without
        // testing all 480,000 points.
        for (int y = 0; y < 600; y += 3)
            for (int x = 0; x < 800; x += 3) {
                const engine::Vec2 p{float(x), float(y)};
                // Without this check the search for -1 would stop at a corner of the screen,
                // outside the label, and a click there would say nothing about plain text between
                // links.
                if (link == -1 && !label_->Rect()->ContainsScreenPoint(p))
                    continue;
                if (engine::FindIntersectingLink(*label_, p, nullptr) == link)
                    return p;
            }
        ADD_FAILURE() << "no point over link " << link;
        return {};
    }
    void MoveTo(engine::Vec2 p) {
        engine::InputQueue::Push(engine::InputEvent::Move(p));
        Step();
    }
    void Click(engine::Vec2 p) {
        engine::InputQueue::Push(engine::InputEvent::Down(p));
        Step();
        engine::InputQueue::Push(engine::InputEvent::Up(p));
        Step();
    }
    // Colours of every visible character of a link.
    std::vector<engine::Color32> LinkColors(int link) {
        auto& info = label_->textInfo();
        std::vector<engine::Color32> out;
        const auto& l = info.linkInfo[link];
        for (int k = 0; k < l.linkTextLength; ++k) {
            // The character index is relative to the whole text, so the link's first index is
            // added. One vertex per character is sampled.
            const auto& ch = info.characterInfo[l.linkTextfirstCharacterIndex + k];
            if (ch.isVisible)
                out.push_back(info.meshInfo[ch.materialReferenceIndex].colors32[ch.vertexIndex]);
        }
        return out;
    }
    static bool All(const std::vector<engine::Color32>& colors, engine::Color32 c) {
        for (auto x : colors)
            if (!(x == c))
                return false;
        // An empty list fails, so a link with no visible characters cannot pass as recoloured.
        return !colors.empty();
    }

    engine::RichText* label_ = nullptr;
    OpenHyperlinks* links_ = nullptr;
};

TEST_F(OpenHyperlinksTest, HoverRecoloursOneLinkAndRestoresIt) {
    const auto plain = LinkColors(0);
    const auto plain1 = LinkColors(1);
    ASSERT_FALSE(All(plain, kHover));
    MoveTo(PointOver(0));
    EXPECT_EQ(links_->pCurrentLink, 0);
    EXPECT_TRUE(All(LinkColors(0), kHover));
    MoveTo(PointOver(1));
    EXPECT_EQ(links_->pCurrentLink, 1);
    // Going straight from one link to the next must put the first one's colours back before the
    // second is highlighted.
    EXPECT_EQ(LinkColors(0), plain);
    EXPECT_TRUE(All(LinkColors(1), kHover));
    MoveTo({1, 1}); // off the label
    EXPECT_FALSE(links_->isLinkHighlighted());
    EXPECT_EQ(LinkColors(1), plain1);
    EXPECT_TRUE(links_->pOriginalVertexColors.empty());
}

TEST_F(OpenHyperlinksTest, WithoutHoverColourTheLinkIsTrackedButNotRecoloured) {
    links_->doesColorChangeOnHover = false;
    const auto plain = LinkColors(0);
    MoveTo(PointOver(0));
    EXPECT_EQ(links_->pCurrentLink, 0);
    EXPECT_EQ(LinkColors(0), plain);
}

// The pointer is over the first link when the text changes and leaves the label afterwards, so the
// saved colours belong to characters that no longer exist.
TEST_F(OpenHyperlinksTest, TextChangeDuringHoverDropsTheStaleHighlight) {
    const auto over = PointOver(0);
    MoveTo(over);
    ASSERT_TRUE(links_->isLinkHighlighted());
    // A language switch lays out other text; restoring the old colours would paint over the new ones.
    label_->SetText(R"(<color=#FF0000><link="https://c.example">Leia</link></color>)");
    MoveTo({1, 1});
    EXPECT_FALSE(links_->isLinkHighlighted());
    EXPECT_TRUE(links_->pOriginalVertexColors.empty());
    // Red comes from the new markup alone, so old colours written back over it would show here.
    EXPECT_TRUE(All(LinkColors(0), engine::Color32{255, 0, 0, 255}));
}

TEST_F(OpenHyperlinksTest, ClickOpensWebAndStoreLinksThroughTheParentsGate) {
    auto& gate = engine::CreateObject("Gate").AddComponent<ExitGate>();
    // Each accepted click opens the gate, and the four digits answer it so that it is closed again
    // before the next click.
    const auto answer = [&] {
        for (int digit : {1, 9, 8, 5})
            gate.PutChar(digit);
    };
    Click(PointOver(0));
    EXPECT_TRUE(engine::Application::OpenedUrls().empty());
    EXPECT_EQ(gate.Pending(), "https://a.example/one");
    answer();
    Click(PointOver(1));
    EXPECT_EQ(gate.Pending(), "market://details?id=x");
    answer();
    // This link's scheme is neither https nor market, so the click does not even open the gate.
    Click(PointOver(2));
    EXPECT_FALSE(gate.IsOpen());
    Click(PointOver(-1));
    EXPECT_FALSE(gate.IsOpen());
    // Comparing the whole list also proves the order, and that the last two clicks added nothing.
    EXPECT_EQ(engine::Application::OpenedUrls(),
              (std::vector<std::string>{"https://a.example/one", "market://details?id=x"}));
}

} // namespace
