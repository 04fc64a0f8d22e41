// The screen as the game sees it: size in pixels, density (0 when unknown), safe area (pixels, origin bottom
// left) and orientation. The front end (or a test) sets it; the default is a 1280x720 landscape screen.
#pragma once

#include "engine/core/math.h"

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, Unknown };

struct ScreenState {
    int width = 1280;
    int height = 720;
    float dpi = 0;
    Rect safeArea{0, 0, 1280, 720};
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
};

class Screen {
public:
    static int Width();
    static int Height();
    static float Dpi();
    static Rect SafeArea();
    static ScreenOrientation Orientation();
    static const ScreenState& State();
    static void Set(const ScreenState& state);
    // New size; the safe area follows when it covered the whole old screen.
    static void SetSize(int width, int height);
    static void SetSafeArea(Rect area);
};

} // namespace engine
