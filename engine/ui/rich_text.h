// Rich-text mark-up: <br> (line break), <link="id">…</link>, <color=#RRGGBB[AA]>…</color>, <b>, <i>,
// <u> (accepted, drawn plain). Tags are case-insensitive; anything that is not a known, well-formed
// tag stays as literal text, so outside text can never break parsing. The result lists every
// character with its link and colour, and every link with its first character and length.
#pragma once
#include "engine/render/draw_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct RichTextChar {
    char32_t code = 0;
    int link = -1; // index into links, or -1
    bool hasColor = false;
    Color32 color;
};

struct RichTextLink {
    std::string linkId;
    int linkTextfirstCharacterIndex = 0;
    int linkTextLength = 0;
    std::string GetLinkID() const { return linkId; }
};

struct ParsedRichText {
    std::vector<RichTextChar> chars;
    std::vector<RichTextLink> links;
};

ParsedRichText ParseRichText(std::string_view text);
// Decodes UTF-8; invalid bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

} // namespace engine
