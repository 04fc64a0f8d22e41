/*
 * Turns marked-up UTF-8 into a flat list of characters, each carrying its colour and link.
 * ParseRichText decodes first and scans code points, so link positions count characters rather
 * than bytes. It holds a stack of open colours and at most one open link; tags change that state,
 * and each character emitted copies it. Text that fails to parse as a tag is emitted literally.
 */
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <cctype>

namespace engine {

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length, with 0 for a stray continuation byte or an
        // invalid lead. E2 82 AC has length 3 and builds up 0x2, 0x82 and then 0x20AC.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c >> 6) != 2)
                ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Rejects overlong forms, surrogates and values above 0x10FFFF, so each code point has
        // just one accepted encoding.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        // Skips a single byte, so decoding can pick up again at the next valid lead; a sequence
        // cut short to E2 82 yields two replacement characters.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

// Gives one byte per code point. Anything outside ASCII becomes '?', which keeps tolower within
// its valid range and cannot match a tag name.
std::string Lower(std::u32string_view s) {
    std::string out;
    for (char32_t c : s)
        out += c < 128 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?';
    return out;
}

// Accepts lowercase digits only, so the caller must pass lowered text. "#ff8000" gives 255, 128, 0
// with alpha 255; on failure out is left untouched.
bool ParseHexColor(std::string_view v, Color32& out) {
    if (!v.empty() && v.front() == '"' && v.size() >= 2 && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9))
        return false;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::uint8_t ch[4] = {0, 0, 0, 255};
    for (std::size_t k = 1, n = 0; k < v.size(); k += 2, ++n) {
        int hi = hex(v[k]), lo = hex(v[k + 1]);
        if (hi < 0 || lo < 0)
            return false;
        ch[n] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

} // namespace

ParsedRichText ParseRichText(std::string_view text) {
    ParsedRichText out;
    std::u32string s = DecodeUtf8(text);
    std::vector<Color32> colors;
    int openLink = -1;
    // Each character takes the innermost open colour and lengthens the open link, including the
    // line break from a br tag. The link is held as an index because the vector may reallocate as
    // it grows.
    auto push = [&](char32_t c) {
        RichTextChar rc;
        rc.code = c;
        rc.link = openLink;
        if (!colors.empty())
            rc.hasColor = true, rc.color = colors.back();
        out.chars.push_back(rc);
        if (openLink >= 0)
            ++out.links[static_cast<std::size_t>(openLink)].linkTextLength;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != U'<') {
            push(s[i]);
            continue;
        }
        std::size_t close = s.find(U'>', i + 1);
        std::size_t nextOpen = s.find(U'<', i + 1);
        // Another '<' before the '>' means this one opens no tag: in "a < b <b>" the first is
        // literal and the second is still recognised.
        if (close == std::u32string::npos || (nextOpen != std::u32string::npos && nextOpen < close)) {
            push(s[i]);
            continue;
        }
        std::u32string_view body(s.data() + i + 1, close - i - 1);
        std::string lower = Lower(body);
        std::string raw = EncodeUtf8(body);
        bool handled = true;
        if (lower == "br" || lower == "br/" || lower == "br /") {
            push(U'\n');
        } else if (lower.rfind("link=", 0) == 0 && openLink < 0) {
            // The id comes from raw to keep its case. Offset 5 fits both strings, since a matched
            // prefix is plain ASCII. A link tag inside an open link falls through and stays
            // literal.
            std::string id = raw.substr(5);
            if (id.size() >= 2 && (id.front() == '"' || id.front() == '\'') && id.back() == id.front())
                id = id.substr(1, id.size() - 2);
            out.links.push_back({id, static_cast<int>(out.chars.size()), 0});
            openLink = static_cast<int>(out.links.size()) - 1;
        } else if (lower == "/link" && openLink >= 0) {
            openLink = -1;
        } else if (lower.rfind("color=", 0) == 0) {
            Color32 c;
            if (ParseHexColor(lower.substr(6), c))
                colors.push_back(c);
            else
                handled = false;
        } else if (lower == "/color" && !colors.empty()) {
            colors.pop_back();
        } else if (lower == "b" || lower == "/b" || lower == "i" || lower == "/i" || lower == "u" || lower == "/u") {
        } else {
            handled = false;
        }
        // Only the '<' is emitted here; the loop then passes over the rest of the would-be tag as
        // ordinary characters.
        if (!handled) {
            push(s[i]);
            continue;
        }
        i = close;
    }
    return out;
}

} // namespace engine
