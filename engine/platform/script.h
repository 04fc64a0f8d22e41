// Headless input scripts: one command a line, `#` starts a comment.
//   wait S | down X Y | move X Y | up X Y | drag X1 Y1 X2 Y2 S | tap X Y | key NAME | shot NAME | dump NAME |
//   pause | resume
// Coordinates are screen pixels, origin bottom left. `down`, `move`, `up`, `tap` and `drag` take an optional last
// argument, the pointer id (0 to 63, default 0), so several fingers' presses can interleave. Running a script
// pushes raw input and advances frames through the caller's frame function: input commands take one frame,
// `wait S` takes round(S * 60) frames, `drag` moves once per frame over S seconds, `tap` is a down frame and an
// up frame.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/error.h"

namespace engine {

struct ScriptCommand {
    enum class Kind { Wait, Down, Move, Up, Drag, Tap, Key, Shot, Dump, Pause, Resume };
    Kind kind = Kind::Wait;
    float args[5] = {0, 0, 0, 0, 0};
    int pointer = 0; // pointer id of an input command
    std::string text;
    int line = 0;
};

struct ParsedScript {
    std::vector<ScriptCommand> commands;
};

constexpr int kMaxScriptPointer = 63;

// The commands, or the first malformed line's error: "line N: ..." with a Script... code.
Result<ParsedScript> ParseScript(std::string_view text);

struct ScriptHooks {
    std::function<void()> frame;                  // advance one frame (step + present)
    std::function<void(const std::string&)> shot; // screenshot NAME
    std::function<void(const std::string&)> dump; // dump NAME
    std::function<bool()> stop;                   // when set and true, the run ends before its next frame
    float frameRate = 60;
};

void RunScript(const ParsedScript& script, const ScriptHooks& hooks);

} // namespace engine
