// Instantiate() deep-copies a template object with its components' settings (through the registry's reflection)
// and its children, remapping references that point inside the template to the copies. A component type that is
// not registered is left out of the copy with a log line.
#pragma once

#include "engine/core/scene_object.h"

namespace engine {

// Deep copy of `tmpl` (components with their settings, children), placed under `parent` or at the root of the
// active scene, keeping the template's local pose.
SceneObject& Instantiate(const SceneObject& tmpl, Transform* parent = nullptr);
SceneObject& Instantiate(const SceneObject& tmpl, Vec3 worldPosition, Transform* parent = nullptr);

} // namespace engine
