// Interface graphics: Graphic (colour, raycast target) and the concrete Image, Text (plain label),
// RichText (mark-up, links, per-character data and vertex colours that can be pushed back without
// a new layout), plus Button (click event), Mask (per-pixel, by its Image) and RectMask2D (clip to
// its rectangle). They draw through their canvas.
#pragma once
#include "engine/core/bound_event.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/pointer_events.h"
#include "engine/data/assets.h"
#include "engine/render/draw_types.h"
#include "engine/render/sprite.h"
#include "engine/ui/text_layout.h"

#include <string>

namespace engine {

template <class S> class StructBuilder;
struct EmitContext;
struct DrawKey;
class Canvas;
class Camera;
class RectTransform;

// What a canvas passes down while drawing.
struct UIEmit {
    EmitContext* ctx = nullptr;
    const Canvas* canvas = nullptr;
    DrawKey* key = nullptr;
    MaskInteraction mask = MaskInteraction::None;
    std::uint16_t maskGroup = 0;
    std::uint16_t clip = 0;
    float pixelScale = 1;
    void ToTarget(Vec3 world, float& x, float& y) const;
};

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    RectTransform* Rect() const;
    virtual void EmitUI(UIEmit& e) = 0;
    static void Reflect(StructBuilder<Graphic>& r);

protected:
    void EmitRect(UIEmit& e, TextureId tex, const float uv[8], Color c) const;
};

class Image : public Graphic {
public:
    AssetRef<Sprite> sprite;
    bool preserveAspect = false;

    void SetSprite(SpriteRef s);
    void SetNativeSize();
    void EmitUI(UIEmit& e) override;
    static void Reflect(StructBuilder<Image>& r);
};

// Shared by the plain and the rich label.
class TextGraphic : public Graphic {
public:
    std::string text;
    float fontSize = 36;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;
    float lineSpacing = 1;
    // Text that does not fit its rectangle at fontSize is laid out at the largest smaller size that fits, down to
    // minFontSize (a translation may be longer than the text the box was made for).
    bool bestFit = true;
    float minFontSize = 10;

    void SetText(std::string t) { text = std::move(t); }
    const std::string& GetText() const { return text; }
    // Lays the text out again when text, size, colour or rectangle changed.
    const TextInfo& GetTextInfo();
    void ForceMeshUpdate();
    void EmitUI(UIEmit& e) override;
    Vec2 PreferredSize();
    static void Reflect(StructBuilder<TextGraphic>& r);

protected:
    virtual bool RichMarkup() const = 0;
    void Refresh(float pixelScale);
    TextInfo info_;
    std::vector<std::vector<Color32>> pushed_; // vertex colours as drawn
    std::string laidText_;
    float laidSize_ = -1, laidW_ = -1, laidH_ = -1, laidScale_ = -1, laidSpacing_ = -1, laidMin_ = -1;
    bool laidFit_ = false;
    Color laidColor_;
    TextAnchor laidAlign_ = TextAnchor::UpperLeft;
    bool laidWrap_ = true;
    float lastScale_ = 1;
};

class Text : public TextGraphic {
public:
    static void Reflect(StructBuilder<Text>& r);

protected:
    bool RichMarkup() const override { return false; }
};

class RichText : public TextGraphic {
public:
    TextInfo& textInfo() { return const_cast<TextInfo&>(GetTextInfo()); }
    // Draws the vertex colours now in textInfo().meshInfo without laying the text out again.
    void UpdateVertexData();
    static void Reflect(StructBuilder<RichText>& r);

protected:
    bool RichMarkup() const override { return true; }
};

// Index of the link under a screen point, seen through `camera` (null: overlay), or -1.
int FindIntersectingLink(RichText& label, Vec2 screen, const Camera* camera);

class Button : public Component, public IPointerClickHandler {
public:
    BoundEvent<> onClick;
    bool interactable = true;
    // A click on the button (pointer dispatch calls it).
    void Click();
    void OnPointerClick(PointerEventData& eventData) override;
    static void Reflect(StructBuilder<Button>& r);
};

class Mask : public Component {
public:
    bool showMaskGraphic = true;
    float alphaCutoff = 0.2f;
    static void Reflect(StructBuilder<Mask>& r);
};

class RectMask2D : public Component {
public:
    static void Reflect(StructBuilder<RectMask2D>& r);
};

} // namespace engine
