/*
 * Follows text from markup to screen positions: ParseRichText turns tagged text into a flat list
 * of characters plus a list of links, and LayoutText turns that into a TextInfo of lines,
 * character boxes and mesh data. FindLinkAt then maps a point back to a link index. Expected
 * indices count parsed characters, after recognised tags are gone, not bytes of the source string.
 */
#include "backends/sdl/font.h"
#include "backends/sdl/render_device.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text_layout.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Joins the code points first and encodes once, so a comparison sees only the text left after
// parsing; link data is ignored.
std::string Plain(const ParsedRichText& p) {
    std::u32string s;
    for (auto& c : p.chars)
        s += c.code;
    return EncodeUtf8(s);
}

TEST(RichText, ParsesTagsAndKeepsEverythingElseLiteral) {
    struct Case {
        const char* in;
        const char* plain;
        std::size_t links;
    };
    const Case cases[] = {
        {"a<br>b", "a\nb", 0},
        {"a<BR>b<br/>c", "a\nb\nc", 0},
        {"x <link=\"web\">site</link>!", "x site!", 1},
        {"<link=plain>p</link>", "p", 1},
        {"1 < 2 > 0", "1 < 2 > 0", 0},
        {"<unknown>t", "<unknown>t", 0},
        {"<color=#ff0000>r</color>g", "rg", 0},
        {"<color=#zz0000>r", "<color=#zz0000>r", 0},
        {"unterminated <link=\"x\"", "unterminated <link=\"x\"", 0},
        {"<b>Olá</b> ñ", "Olá ñ", 0},
        {"</link>", "</link>", 0},
    };
    for (const auto& c : cases) {
        auto p = ParseRichText(c.in);
        EXPECT_EQ(Plain(p), c.plain) << c.in;
        EXPECT_EQ(p.links.size(), c.links) << c.in;
    }
}

TEST(RichText, LinkKnowsItsFirstCharacterAndLength) {
    // "Ver " takes 0 to 3, the first link 4 to 11, the break 12 and "e " 13 and 14, so the second
    // link starts at 15.
    auto p = ParseRichText("Ver <link=\"https://a.b/p\">política</link><br>e <link=x>más</link>");
    ASSERT_EQ(p.links.size(), 2u);
    EXPECT_EQ(p.links[0].GetLinkID(), "https://a.b/p");
    EXPECT_EQ(p.links[0].linkTextfirstCharacterIndex, 4);
    EXPECT_EQ(p.links[0].linkTextLength, 8); // "política" is 8 characters, not 9 bytes
    EXPECT_EQ(p.links[1].linkTextfirstCharacterIndex, 15);
    EXPECT_EQ(p.links[1].linkTextLength, 3);
    EXPECT_EQ(p.chars[4].link, 0);
    EXPECT_EQ(p.chars[12].code, U'\n');
    EXPECT_EQ(p.chars[12].link, -1);
}

TEST(RichText, InvalidUtf8BecomesReplacementCharacters) {
    // C3 lacks its continuation byte, so it alone is replaced and the bracket survives; the
    // cut-off F0 9F gives one replacement per byte.
    auto s = DecodeUtf8(std::string("a\xC3\x28z\xF0\x9F", 6));
    EXPECT_EQ(s, U"a\uFFFD(z\uFFFD\uFFFD");
}

TEST(TextLayout, VisibleFlagsAndVertexIndices) {
    auto p = ParseRichText("ab c<br>d");
    TextInfo info;
    LayoutText(p, {}, 0, 0, 1, info);
    ASSERT_EQ(info.characterCount, 6);
    EXPECT_EQ(info.lineCount, 2);
    const bool visible[] = {true, true, false, true, false, true};
    // A visible character advances the index by four vertices; the space and the break advance it
    // by none, so the next character shares their index.
    const int vertex[] = {0, 4, 8, 8, 12, 12};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(info.characterInfo[i].isVisible, visible[i]) << i;
        EXPECT_EQ(info.characterInfo[i].vertexIndex, vertex[i]) << i;
    }
    EXPECT_EQ(info.characterInfo[5].lineNumber, 1);
    ASSERT_EQ(info.meshInfo.size(), 1u);
    EXPECT_EQ(info.meshInfo[0].colors32.size(), 16u);
}

TEST(TextLayout, WrapsAtSpacesWithinTheWidth) {
    auto p = ParseRichText("aaa bbb ccc");
    TextStyle style;
    style.fontSize = 10; // stand-in font: 6 units a character
    TextInfo info;
    // "aaa bbb" needs 7 * 6 = 42 units and fits in 45; all eleven characters would need 66, so the
    // first c, index 8, opens line two.
    LayoutText(p, style, 45, 100, 1, info);
    EXPECT_EQ(info.lineCount, 2);
    EXPECT_EQ(info.characterInfo[8].lineNumber, 1);
    EXPECT_FLOAT_EQ(info.characterInfo[8].x0, 0);
}

TEST(TextLayout, FindsTheLinkUnderAPointWithTheRealFont) {
    std::string err;
    auto ctx = sdl::OpenOffscreen(sdl::RendererKind::Software, 32, 32, err);
    ASSERT_TRUE(ctx) << err;
    sdl::SdlFontProvider font(ctx->device.get());
    ASSERT_TRUE(font.Ok());
    auto p = ParseRichText("Go <link=\"l1\">here</link> or <link=\"l2\">there</link>");
    TextInfo info;
    TextStyle style;
    style.fontSize = 20;
    LayoutText(p, style, 0, 0, 1, info);
    const auto& h = info.characterInfo[4];  // 'e' of "here"
    const auto& t = info.characterInfo[13]; // 'h' of "there"
    EXPECT_EQ(FindLinkAt(info, (h.x0 + h.x1) / 2, (h.y0 + h.y1) / 2), 0);
    EXPECT_EQ(FindLinkAt(info, (t.x0 + t.x1) / 2, (t.y0 + t.y1) / 2), 1);
    const auto& g = info.characterInfo[0];
    EXPECT_EQ(FindLinkAt(info, (g.x0 + g.x1) / 2, (g.y0 + g.y1) / 2), -1);
    EXPECT_NE(info.meshInfo[0].texture, 0u);
}

} // namespace
