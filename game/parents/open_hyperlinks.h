// OpenHyperlinks: makes the links of a rich interface label clickable and recolours the link under the pointer.
// After each frame's updates it finds the link under the primary pointer; leaving a link gives its characters
// back their saved vertex colours, entering one saves and recolours them (when doesColorChangeOnHover). When
// the label's text changes the saved colours no longer belong to its characters: the highlight is dropped.
// A click opens the link under the pointer if it is a web or store address.
#pragma once

#include "engine/core/component.h"
#include "engine/core/pointer_events.h"
#include "engine/data/reflection.h"
#include "engine/render/camera.h"
#include "engine/render/draw_types.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

#include <string>
#include <vector>

class OpenHyperlinks : public engine::Component, public engine::IPointerClickHandler {
public:
    bool doesColorChangeOnHover = true;
    engine::Color hoverColor{60.0f / 255.0f, 120.0f / 255.0f, 1.0f, 1.0f};
    engine::Ref<engine::RichText> pRichText;
    engine::Ref<engine::Canvas> pCanvas;
    engine::Ref<engine::Camera> pCamera;
    int pCurrentLink = -1;
    std::vector<std::vector<engine::Color32>> pOriginalVertexColors;

    bool isLinkHighlighted() const { return pCurrentLink != -1; }

    void Awake() override;
    void LateUpdate() override;
    void OnPointerClick(engine::PointerEventData& eventData) override;

    static void Reflect(engine::StructBuilder<OpenHyperlinks>& r) {
        r.Field("doesColorChangeOnHover", &OpenHyperlinks::doesColorChangeOnHover)
            .Field("hoverColor", &OpenHyperlinks::hoverColor);
    }

private:
    int LinkUnderPointer();
    void RestoreColors();
    std::vector<std::vector<engine::Color32>> SetLinkToColor(int linkIndex, engine::Color32 color);

    std::string highlightedText_; // the text whose characters the saved colours belong to
};
