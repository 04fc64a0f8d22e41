/*
 * Holds one process-wide screen state that the static accessors read and the setters change at
 * once.
 */
#include "engine/platform/screen.h"

namespace engine {
namespace {
ScreenState& state() {
    static ScreenState s;
    return s;
}
} // namespace

int Screen::Width() {
    return state().width;
}
int Screen::Height() {
    return state().height;
}
float Screen::Dpi() {
    return state().dpi;
}
Rect Screen::SafeArea() {
    return state().safeArea;
}
ScreenOrientation Screen::Orientation() {
    return state().orientation;
}
const ScreenState& Screen::State() {
    return state();
}
// Replaces the whole state as given; nothing is derived from the size.
void Screen::Set(const ScreenState& s) {
    state() = s;
}

void Screen::SetSize(int width, int height) {
    ScreenState& s = state();
    // Has to be compared before the size changes. Growing a full 1280x720 screen to 1920x1080
    // grows the safe area too, while an inset one keeps its old rectangle.
    const bool full = s.safeArea == Rect(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
    s.width = width;
    s.height = height;
    if (full)
        s.safeArea = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    // A square counts as landscape.
    s.orientation = width >= height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

void Screen::SetSafeArea(Rect area) {
    state().safeArea = area;
}

} // namespace engine
