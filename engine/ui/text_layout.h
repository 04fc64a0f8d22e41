// Lays out parsed rich text in a rectangle (units of the canvas, origin top-left, y down) and
// produces the character data the game reads: per character its visible flag, mesh and first
// vertex; per mesh the vertices and 8-bit colours, which can be changed and pushed back without a
// new layout. Spaces and line breaks are characters but are not visible and have no vertices.
#pragma once
#include "engine/render/draw_types.h"
#include "engine/ui/rich_text.h"

#include <vector>

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextStyle {
    float fontSize = 36;
    Color color;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1;
};

struct TextCharacterInfo {
    char32_t character = 0;
    int index = 0;
    bool isVisible = false;
    int materialReferenceIndex = 0;
    int vertexIndex = 0; // first of the character's four vertices in its mesh
    int lineNumber = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // box in the rectangle
};

struct TextMeshInfo {
    TextureId texture = 0;
    std::vector<DrawVertex> vertices; // rectangle space; colour lives in colors32
    std::vector<Color32> colors32;
};

struct TextInfo {
    std::vector<TextCharacterInfo> characterInfo;
    std::vector<RichTextLink> linkInfo;
    std::vector<TextMeshInfo> meshInfo;
    int characterCount = 0;
    int lineCount = 0;
};

// pixelScale: target pixels per canvas unit, so glyphs are rasterised at the size they are shown.
void LayoutText(const ParsedRichText& text, const TextStyle& style, float width, float height, float pixelScale,
                TextInfo& out);
// Index of the link whose character box contains the point (rectangle space), or -1.
int FindLinkAt(const TextInfo& info, float x, float y);

} // namespace engine
