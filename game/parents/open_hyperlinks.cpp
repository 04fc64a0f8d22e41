/*
 * Follows the link under the pointer frame by frame and keeps the colours it paints over, so they
 * can be put back. LateUpdate compares the link found with pCurrentLink and restores the old
 * highlight before making a new one. pCurrentLink, pOriginalVertexColors and highlightedText_
 * describe one highlight and have to change together. A click does its own hit test and sends the
 * link's id through LeaveGame.
 */
#include "game/parents/open_hyperlinks.h"

#include "engine/input/pointer_dispatch.h"
#include "engine/ui/rect_transform.h"
#include "game/parents/exit_gate.h"

void OpenHyperlinks::Awake() {
    pRichText = GetComponent<engine::RichText>();
    pCanvas = GetComponentInParent<engine::Canvas>(true);
    // An overlay canvas is drawn straight in screen space, so the hit tests get a null camera for
    // it; other modes use the canvas's event camera.
    pCamera =
        (pCanvas && pCanvas->renderMode != engine::RenderMode::ScreenSpaceOverlay) ? pCanvas->EventCamera() : nullptr;
}

int OpenHyperlinks::LinkUnderPointer() {
    engine::RichText* label = pRichText.Get();
    if (!label)
        return -1;
    const engine::Vec2 pointer = engine::Pointers::PrimaryPosition();
    // The rectangle test comes first, so the links are searched only while the pointer is over the
    // label.
    const engine::RectTransform* rect = label->Rect();
    if (!rect || !rect->ContainsScreenPoint(pointer, pCamera.Get()))
        return -1;
    return engine::FindIntersectingLink(*label, pointer, pCamera.Get());
}

void OpenHyperlinks::LateUpdate() {
    engine::RichText* label = pRichText.Get();
    if (!label)
        return;
    if (isLinkHighlighted() && label->GetText() != highlightedText_) {
        // The text was laid out again (a language switch): the saved colours describe other characters.
        pOriginalVertexColors.clear();
        // Dropped without RestoreColors, which would paint old colours onto new characters. A link
        // under the pointer can be highlighted afresh in this same frame.
        pCurrentLink = -1;
    }
    const int link = LinkUnderPointer();
    // Moving straight from link 2 to link 5 restores 2 here and, with pCurrentLink back at -1,
    // highlights 5 below in the same frame.
    if (isLinkHighlighted() && link != pCurrentLink) {
        RestoreColors();
        pOriginalVertexColors.clear();
        pCurrentLink = -1;
    }
    if (link != -1 && link != pCurrentLink) {
        pCurrentLink = link;
        highlightedText_ = label->GetText();
        if (doesColorChangeOnHover)
            pOriginalVertexColors = SetLinkToColor(link, engine::ToColor32(hoverColor));
    }
}

// Entry k of the saved colours belongs to character k of the link and is a copy of its mesh's
// whole colour array. Only that character's own four vertices are taken from it.
void OpenHyperlinks::RestoreColors() {
    engine::RichText* label = pRichText.Get();
    if (!label || pOriginalVertexColors.empty())
        return;
    engine::TextInfo& info = label->textInfo();
    if (pCurrentLink < 0 || pCurrentLink >= static_cast<int>(info.linkInfo.size()))
        return;
    const engine::RichTextLink& link = info.linkInfo[pCurrentLink];
    for (int k = 0; k < link.linkTextLength && k < static_cast<int>(pOriginalVertexColors.size()); ++k) {
        const int c = link.linkTextfirstCharacterIndex + k;
        if (c < 0 || c >= static_cast<int>(info.characterInfo.size()))
            break;
        const engine::TextCharacterInfo& ch = info.characterInfo[c];
        if (!ch.isVisible)
            continue;
        auto& colors = info.meshInfo[ch.materialReferenceIndex].colors32;
        const auto& saved = pOriginalVertexColors[k];
        for (int v = 0; v < 4; ++v) {
            const std::size_t at = static_cast<std::size_t>(ch.vertexIndex + v);
            if (at < colors.size() && at < saved.size())
                colors[at] = saved[at];
        }
    }
    label->UpdateVertexData();
}

// Relies on LateUpdate having checked the label. An index outside the link list returns an empty
// result, which RestoreColors treats as nothing to do.
std::vector<std::vector<engine::Color32>> OpenHyperlinks::SetLinkToColor(int linkIndex, engine::Color32 color) {
    std::vector<std::vector<engine::Color32>> saved;
    engine::RichText* label = pRichText.Get();
    engine::TextInfo& info = label->textInfo();
    if (linkIndex < 0 || linkIndex >= static_cast<int>(info.linkInfo.size()))
        return saved;
    const engine::RichTextLink& link = info.linkInfo[linkIndex];
    for (int k = 0; k < link.linkTextLength; ++k) {
        const int c = link.linkTextfirstCharacterIndex + k;
        if (c < 0 || c >= static_cast<int>(info.characterInfo.size()))
            break;
        const engine::TextCharacterInfo& ch = info.characterInfo[c];
        auto& colors = info.meshInfo[ch.materialReferenceIndex].colors32;
        // Saved before the visibility test so that indices stay aligned: in "a b" the space gets
        // an entry too, and b is at 2. Later copies already contain the new colour of earlier
        // characters, so one copy cannot restore the whole link.
        saved.push_back(colors); // as it is before this character changes
        if (!ch.isVisible)
            continue;
        // A character is a quad of four consecutive vertices: vertexIndex 8 covers 8 to 11.
        for (int v = 0; v < 4; ++v) {
            const std::size_t at = static_cast<std::size_t>(ch.vertexIndex + v);
            if (at < colors.size())
                colors[at] = color;
        }
    }
    label->UpdateVertexData();
    return saved;
}

void OpenHyperlinks::OnPointerClick(engine::PointerEventData&) {
    engine::RichText* label = pRichText.Get();
    if (!label)
        return;
    // Searched anew rather than taken from pCurrentLink, so a click does not depend on the last
    // frame's highlight.
    const int link = engine::FindIntersectingLink(*label, engine::Pointers::PrimaryPosition(), pCamera.Get());
    if (link < 0)
        return;
    const auto& links = label->textInfo().linkInfo;
    if (link < static_cast<int>(links.size()))
        LeaveGame(links[link].GetLinkID());
}
