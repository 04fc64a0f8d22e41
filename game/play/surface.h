// A marker for objects that catch dropped objects in scene data. It has no behaviour: which objects catch a
// dropped object is decided by physics layers, not by this marker.
#pragma once

#include <cstdint>

#include "engine/core/component.h"

class Surface : public engine::Component {
public:
    enum class SurfaceType : int32_t { Floor = 0, Flat = 1, Wall = 2 };
};
