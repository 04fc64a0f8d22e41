// The headless dump: one JSON document describing the world now (frame, time, screen, scenes, every object
// with its pose, screen position, components and renderers, the preference entries and the last 200 log lines).
// Screen positions and renderers come from the hooks in engine/core/inspect.h.
#pragma once

#include <string>

namespace engine {

class World;

std::string DumpWorld(World& world);
// False (with a log line) when the file cannot be written.
bool WriteDump(World& world, const std::string& path);

} // namespace engine
