// The rectangle of an interface element inside its parent's rectangle: anchors (fractions of the
// parent), pivot, anchoredPosition (pivot relative to the anchors' reference point), sizeDelta and
// the equivalent offsets. The object's Transform holds the resulting local position, so moves and
// tweens of the Transform and of anchoredPosition are the same thing. Units are canvas units; the
// canvas maps them to the screen.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

template <class S> class StructBuilder;
class Camera;

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};

    Vec2 AnchoredPosition();
    void SetAnchoredPosition(Vec2 p);
    Vec2 OffsetMin();
    Vec2 OffsetMax();
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    void SetSizeWithCurrentAnchors(bool horizontal, float size);

    // The rectangle in the object's own local space (x, y of the bottom-left corner).
    Rect GetRect() const;
    // Corners bottom-left, top-left, top-right, bottom-right in canvas world space.
    void GetWorldCorners(Vec3 out[4]) const;
    // Is the screen point (pixels, origin bottom left) inside, seen through `camera` (null: overlay)?
    bool ContainsScreenPoint(Vec2 screen, const Camera* camera = nullptr) const;
    bool ContainsWorldPoint(Vec3 world) const;
    Vec3 ScreenToLocal(Vec2 screen, const Camera* camera) const;

    // Writes the local position from the anchors, taking over a move made on the Transform first.
    void Sync();
    void Awake() override;
    static void Reflect(StructBuilder<RectTransform>& r);

    // The parent's rectangle in the parent's local space; zero at the origin without one.
    Rect ParentRect() const;
    RectTransform* ParentRectTransform() const;

private:
    Vec2 AnchorReference() const;
    Vec2 anchoredPosition_{};
    Vec2 written_{};
    bool synced_ = false;
};

} // namespace engine
