// The additive way back to the house: a click (or LoadScene()) loads "02_Main" beside the room, makes it the
// active scene with GameManager's camera refreshed to the house's, logs "Unloading" and unloads "05_Room". Clicks
// while a switch runs are ignored. SerializableVector3/SerializableQuaternion are plain copies of the engine's
// vector and quaternion, printed as "[x, y, z]" and "[x, y, z, w]".
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/pointer_events.h"

namespace engine {
template <class S> class StructBuilder;
} // namespace engine

class SceneSwitchAsync : public engine::Component, public engine::IPointerClickHandler {
public:
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void LoadScene();

    // True from a click until the room has been unloaded (or the switch failed).
    static bool Switching() { return switching_; }

    static void Reflect(engine::StructBuilder<SceneSwitchAsync>& r);

private:
    static inline bool switching_ = false;
};

struct SerializableVector3 {
    float x = 0, y = 0, z = 0;

    SerializableVector3() = default;
    SerializableVector3(float rX, float rY, float rZ) : x(rX), y(rY), z(rZ) {}
    SerializableVector3(engine::Vec3 v) : x(v.x), y(v.y), z(v.z) {}
    operator engine::Vec3() const { return {x, y, z}; }
    std::string ToString() const;
};

struct SerializableQuaternion {
    float x = 0, y = 0, z = 0, w = 0;

    SerializableQuaternion() = default;
    SerializableQuaternion(float rX, float rY, float rZ, float rW) : x(rX), y(rY), z(rZ), w(rW) {}
    SerializableQuaternion(engine::Quaternion q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
    operator engine::Quaternion() const { return {x, y, z, w}; }
    std::string ToString() const;
};
