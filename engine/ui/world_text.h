// A rich-text label placed in the world rather than on a canvas: same mark-up, character data and
// pushed vertex colours as RichText, laid out in a box of width x height world units around its
// pivot, drawn as a renderer with its own sorting layer and order.
#pragma once
#include "engine/render/renderer.h"
#include "engine/ui/text_layout.h"

#include <string>
#include <vector>

namespace engine {

class WorldText : public Renderer {
public:
    std::string text;
    float fontSize = 0.5f; // world units
    Color color = Color::White();
    float width = 4, height = 1;
    Vec2 pivot{0.5f, 0.5f};
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wordWrap = true;

    void SetText(std::string t) { text = std::move(t); }
    const std::string& GetText() const { return text; }
    TextInfo& textInfo();
    void UpdateVertexData();

    bool WorldBounds(Rect& out) const override;
    void Emit(EmitContext& ctx) override;
    void Describe(RendererInfo& info) const override;
    static void Reflect(StructBuilder<WorldText>& r);

private:
    void Refresh(float pixelsPerUnit);
    TextInfo info_;
    std::vector<std::vector<Color32>> pushed_;
    std::string laidText_;
    float laidSize_ = -1, laidW_ = -1, laidH_ = -1, laidScale_ = -1;
    Color laidColor_;
    TextAnchor laidAlign_ = TextAnchor::MiddleCenter;
    bool laidWrap_ = true;
    float lastScale_ = 100;
};

} // namespace engine
