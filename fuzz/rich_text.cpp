// Rich-text mark-up comes from the text table and from remote documents: any bytes must parse, every link must
// point at characters that exist, and layout and link hit-testing over the result must stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/context_at_load.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::ParsedRichText parsed = engine::ParseRichText(text);
    const int count = static_cast<int>(parsed.chars.size());
    for (const auto& c : parsed.chars)
        if (c.link < -1 || c.link >= static_cast<int>(parsed.links.size()))
            std::abort();
    for (const auto& l : parsed.links)
        if (l.linkTextfirstCharacterIndex < 0 || l.linkTextLength < 0 ||
            l.linkTextfirstCharacterIndex + l.linkTextLength > count)
            std::abort();
    engine::TextInfo info;
    engine::LayoutText(parsed, engine::TextStyle{}, 300, 200, 1, info);
    for (float y = 0; y < 200; y += 37)
        for (float x = 0; x < 300; x += 41) {
            const int link = engine::FindLinkAt(info, x, y);
            if (link < -1 || link >= static_cast<int>(info.linkInfo.size()))
                std::abort();
        }
    return 0;
}
