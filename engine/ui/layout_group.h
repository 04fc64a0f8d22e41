// Horizontal and vertical layout groups: place the active children that have rectangles in a row
// or a column inside the padding, with spacing and a child alignment; optionally set the children's
// sizes (their preferred size, or an equal share when forced to expand). They run in the canvas's
// layout pass, so disabling one leaves the children where it put them.
#pragma once
#include "engine/core/component.h"
#include "engine/ui/text_layout.h"

namespace engine {

template <class S> class StructBuilder;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    static void Reflect(StructBuilder<RectOffset>& r);
};

class LayoutGroup : public Component {
public:
    RectOffset padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false, childControlHeight = false;
    bool childForceExpandWidth = false, childForceExpandHeight = false;

    void Arrange();
    static void Reflect(StructBuilder<LayoutGroup>& r);

protected:
    virtual bool Vertical() const = 0;
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    static void Reflect(StructBuilder<HorizontalLayoutGroup>& r);

protected:
    bool Vertical() const override { return false; }
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    static void Reflect(StructBuilder<VerticalLayoutGroup>& r);

protected:
    bool Vertical() const override { return true; }
};

} // namespace engine
