// Keys that went down this frame: the main-row digits "0"-"9" (not the keypad) and "Escape". Fed from the
// frame's input events by the World.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/input_queue.h"

namespace engine {

enum class Key { Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9, Escape, Count };

class Keys {
public:
    static bool WentDown(Key key);
    // How many frames the key has gone down in, over the whole run (never reset): tells one press from another.
    static uint64_t Presses(Key key);
    // "0".."9", "Escape" (also "Alpha0".."Alpha9", "escape"); false for other names.
    static bool FromName(std::string_view name, Key& out);
    static void BeginFrame(const std::vector<InputEvent>& events);
    static void Clear();
};

} // namespace engine
