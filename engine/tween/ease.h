// Ease curves: f(0) = 0, f(1) = 1 (Back and Elastic overshoot). Tweens use OutQuad unless told otherwise.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

float EaseValue(Ease ease, float t);
// "OutQuad", "outQuad", "OUT_QUAD" and "OutQuad" all name the same curve.
std::optional<Ease> EaseFromName(std::string_view name);
const char* EaseName(Ease ease);

} // namespace engine
