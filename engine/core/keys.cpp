/*
 * Turns a frame's KeyDown events into per-key flags and running press counts. BeginFrame rebuilds
 * the flags from the event list, and WentDown and Presses read the results.
 */
#include "engine/core/keys.h"

#include <array>

namespace engine {
namespace {
std::array<bool, static_cast<size_t>(Key::Count)> g_down{};
std::array<uint64_t, static_cast<size_t>(Key::Count)> g_presses{};
} // namespace

bool Keys::FromName(std::string_view name, Key& out) {
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        // Relies on Alpha0 to Alpha9 being the enum's first ten values: '7' - '0' is 7, Alpha7.
        out = static_cast<Key>(name[0] - '0');
        return true;
    }
    if (name.size() == 6 && name.substr(0, 5) == "Alpha" && name[5] >= '0' && name[5] <= '9') {
        out = static_cast<Key>(name[5] - '0');
        return true;
    }
    if (name == "Escape" || name == "escape" || name == "Esc") {
        out = Key::Escape;
        return true;
    }
    return false;
}

bool Keys::WentDown(Key key) {
    return key < Key::Count && g_down[static_cast<size_t>(key)];
}

uint64_t Keys::Presses(Key key) {
    return key < Key::Count ? g_presses[static_cast<size_t>(key)] : 0;
}

void Keys::BeginFrame(const std::vector<InputEvent>& events) {
    g_down.fill(false);
    for (const InputEvent& e : events) {
        Key k;
        // The g_down test counts a key once per frame, however many KeyDown events name it.
        if (e.type == InputEvent::Type::KeyDown && FromName(e.key, k) && !g_down[static_cast<size_t>(k)]) {
            g_down[static_cast<size_t>(k)] = true;
            ++g_presses[static_cast<size_t>(k)];
        }
    }
}

void Keys::Clear() {
    // The press counts are kept, so they never run backwards.
    g_down.fill(false);
}

} // namespace engine
