// The raw input queue between front ends (SDL window, script runner) and the layers that consume input. Front
// ends push from any thread; at the start of each frame the World moves the pending events into the frame's
// list, feeds Keys, applies pause/resume/quit, and then the Input hooks (pointer dispatch) read FrameEvents().
// Pointer positions are screen pixels with the origin at the bottom left.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, Pause, Resume, Quit };
    Type type = Type::PointerMove;
    int pointerId = 0;
    Vec2 position;
    std::string key; // KeyDown: "0"-"9", "Escape", ...

    static InputEvent Down(Vec2 p, int id = 0) { return {Type::PointerDown, id, p, {}}; }
    static InputEvent Move(Vec2 p, int id = 0) { return {Type::PointerMove, id, p, {}}; }
    static InputEvent Up(Vec2 p, int id = 0) { return {Type::PointerUp, id, p, {}}; }
    static InputEvent Key(std::string name) { return {Type::KeyDown, 0, {}, std::move(name)}; }
    static InputEvent Of(Type t) { return {t, 0, {}, {}}; }
};

class InputQueue {
public:
    static void Push(InputEvent e);
    // Moves pending events into FrameEvents (called by the World at the start of the frame).
    static void BeginFrame();
    static const std::vector<InputEvent>& FrameEvents();
    static void Clear();
};

} // namespace engine
