// Keeps an interface panel's anchors on the device's safe area, per axis (ConformX, ConformY), re-fitting only
// when the safe area changes. With Simulate set (development tooling) the safe area comes from the normalised
// tables of the device chosen by Sim, portrait or landscape by the screen's shape. A screen without size is
// skipped and the last fit kept. Without a rectangle transform the component logs an error and removes its object.
// FitInSafeArea keeps a dialog box (anchored at the centre of a parent that spans the screen) wholly inside the
// safe area: centred there, and scaled down, never up, until it fits.
#pragma once

#include <array>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class RectTransform;
template <class S> class StructBuilder;
} // namespace engine

enum class SimDevice { iPhoneXSafeArea = 0, iPhoneX = 1, Pixel3XL = 2, Tablet = 3, SamsungGalaxyTabA = 4 };

class SafeAreaParental : public engine::Component {
public:
    static inline SimDevice Sim = SimDevice::iPhoneXSafeArea;
    // Stands for the editor: the engine reports none, so tooling and tests switch the simulation on here.
    static inline bool Simulate = false;

    // Element 0 portrait, element 1 landscape; fractions of the screen, origin bottom left.
    static constexpr std::array<engine::Rect, 2> NSA_NONE{engine::Rect(0, 0, 1, 1), engine::Rect(0, 0, 1, 1)};
    static constexpr std::array<engine::Rect, 2> NSA_iPhoneX{engine::Rect(0, 0.04187192f, 1, 0.9039409f),
                                                             engine::Rect(0.054187194f, 0.056f, 0.89162564f, 0.944f)};
    static constexpr std::array<engine::Rect, 2> NSA_Pixel3XL_LSL{engine::Rect(0, 0, 1, 0.94222975f),
                                                                  engine::Rect(0, 0, 0.94222975f, 1)};

    engine::Ref<engine::RectTransform> Panel;
    engine::Rect LastSafeArea{0, 0, 0, 0};
    bool ConformX = true;
    bool ConformY = true;

    void Awake() override;
    void Update() override;

    static void Reflect(engine::StructBuilder<SafeAreaParental>& r);

private:
    void Refresh();
    engine::Rect GetSafeArea() const;
    void ApplySafeArea(engine::Rect r);
};

// The part of the screen (pixels, origin bottom left) that interface controls keep to.
engine::Rect UsableScreenArea();

class FitInSafeArea : public engine::Component {
public:
    float margin = 8; // screen pixels kept clear at each edge of the safe area

    void Update() override;

    static void Reflect(engine::StructBuilder<FitInSafeArea>& r);

private:
    engine::Rect lastArea_{0, 0, 0, 0};
    engine::Vec2 lastSize_{0, 0};
};
