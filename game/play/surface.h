// A marker for objects that catch dropped objects in scene data. Which objects catch a dropped object is decided by
// physics layers, not by this marker; its type says what kind of place it is, and a character put down on a seat
// sits and on a bed lies down.
#pragma once

#include <cstdint>

#include "engine/core/component.h"

namespace engine {
template <class S> class StructBuilder;
}

class Surface : public engine::Component {
public:
    enum class SurfaceType : int32_t { Floor = 0, Flat = 1, Wall = 2, Seat = 3, Bed = 4 };

    SurfaceType surfaceType = SurfaceType::Flat;

    static void Reflect(engine::StructBuilder<Surface>& r);
};
