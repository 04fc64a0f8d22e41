/*
 * Parses a text script of input commands and plays it back against the game. ParseScript checks
 * each line against a syntax table and returns either the whole command list or the first error
 * with its line number. RunScript then pushes the matching events into the InputQueue and calls
 * the frame hook to let the game consume them. Because parsing has already limited numbers and
 * durations, playback does no checks of its own on them.
 */
#include "engine/platform/script.h"

#include <cmath>
#include <sstream>

#include "engine/core/input_queue.h"

namespace engine {
namespace {

// Coordinates and durations beyond these mean a broken script; refusing them keeps every conversion defined.
constexpr float kMaxNumber = 1e9f;
constexpr float kMaxSeconds = 86400;

// Reads n separate tokens into out, which must have room for them. On failure the earlier values
// may already be written.
bool ReadFloats(std::istringstream& in, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        std::string tok;
        if (!(in >> tok))
            return false;
        char* end = nullptr;
        const float v = std::strtof(tok.c_str(), &end);
        // The whole token has to be a number, so "12px" fails. The comparison is negated so that
        // NaN, which compares false with everything, is refused along with infinity.
        if (end == tok.c_str() || *end != '\0' || !(std::fabs(v) <= kMaxNumber))
            return false;
        out[i] = v;
    }
    return true;
}

// A pointer id: decimal digits only, 0 to kMaxScriptPointer.
bool ReadPointer(const std::string& tok, int& out) {
    // Two digits keep v at 99 or less, so the sum cannot overflow. A leading zero is fine: "07" is
    // 7.
    if (tok.empty() || tok.size() > 2)
        return false;
    int v = 0;
    for (char c : tok) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > kMaxScriptPointer)
        return false;
    out = v;
    return true;
}

// Slashes and ".." are both refused, so a name cannot carry a path.
bool SafeName(const std::string& s) {
    if (s.empty() || s.size() > 100)
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return false;
    return s.find("..") == std::string::npos;
}

} // namespace

Result<ParsedScript> ParseScript(std::string_view text) {
    ParsedScript out;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3); // a byte-order mark from an editor: not part of the first command
    std::istringstream lines{std::string(text)};
    std::string line;
    // Blank and comment lines count too, so the number in an error matches the editor's.
    int number = 0;
    using K = ScriptCommand::Kind;
    // `floats` is how many numbers must follow the word, `name` asks for one more word, and
    // `pointer` allows an optional id at the end. A new command needs a row in the table and a
    // case in RunScript.
    struct Syntax {
        const char* word;
        K kind;
        int floats;
        bool name;
        bool pointer = false;
    };
    static const Syntax syntaxes[] = {
        {"wait", K::Wait, 1, false},   {"down", K::Down, 2, false, true}, {"move", K::Move, 2, false, true},
        {"up", K::Up, 2, false, true}, {"drag", K::Drag, 5, false, true}, {"tap", K::Tap, 2, false, true},
        {"key", K::Key, 0, true},      {"shot", K::Shot, 0, true},        {"dump", K::Dump, 0, true},
        {"pause", K::Pause, 0, false}, {"resume", K::Resume, 0, false}};
    while (std::getline(lines, line)) {
        ++number;
        // A '#' starts a comment anywhere in the line, even inside a name.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        // Extraction skips any whitespace, including the '\r' of a Windows line ending.
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        auto fail = [&](ErrorCode code, const std::string& m) {
            return Error{code, "line " + std::to_string(number) + ": " + m};
        };
        const Syntax* syntax = nullptr;
        for (const Syntax& s : syntaxes)
            if (word == s.word)
                syntax = &s;
        if (!syntax)
            return fail(ErrorCode::ScriptUnknownCommand, "unknown command '" + word + "'");
        ScriptCommand c;
        c.kind = syntax->kind;
        c.line = number;
        // A drag reads five numbers: start x and y, end x and y, then seconds. args must hold at
        // least that many.
        if (!ReadFloats(in, c.args, syntax->floats))
            return fail(ErrorCode::ScriptBadNumber, "'" + word + "' needs " + std::to_string(syntax->floats) +
                                                        " numbers of at most " +
                                                        std::to_string(static_cast<int>(kMaxNumber)));
        if (syntax->name) {
            if (!(in >> c.text))
                return fail(ErrorCode::ScriptBadName, "'" + word + "' needs a name");
            // Key names skip this test, so any single word gets through.
            if (syntax->kind != K::Key && !SafeName(c.text))
                return fail(ErrorCode::ScriptBadName, "names are letters, digits, '_', '-' and '.'");
        }
        std::string extra;
        // Without an id the command keeps its default pointer.
        if (syntax->pointer && in >> extra) {
            if (!ReadPointer(extra, c.pointer))
                return fail(ErrorCode::ScriptBadPointer, "a pointer id is a whole number from 0 to " +
                                                             std::to_string(kMaxScriptPointer) + ", not '" + extra +
                                                             "'");
            extra.clear();
        }
        // In "tap 10 20 1 5" the 1 is taken as the pointer and the 5 is reported here.
        if (in >> extra)
            return fail(ErrorCode::ScriptUnexpected, "unexpected '" + extra + "'");
        // The seconds are the first number of a wait and the fifth of a drag.
        if ((c.kind == K::Wait && c.args[0] < 0) || (c.kind == K::Drag && c.args[4] < 0))
            return fail(ErrorCode::ScriptBadDuration, "a duration cannot be negative");
        if ((c.kind == K::Wait && c.args[0] > kMaxSeconds) || (c.kind == K::Drag && c.args[4] > kMaxSeconds))
            return fail(ErrorCode::ScriptBadDuration,
                        "a duration is at most " + std::to_string(static_cast<int>(kMaxSeconds)) + " seconds");
        out.commands.push_back(std::move(c));
    }
    return out;
}

// Blocks until the script ends or the stop hook returns true. The frame hook must be set; stop,
// shot and dump may be empty.
void RunScript(const ParsedScript& script, const ScriptHooks& hooks) {
    using K = ScriptCommand::Kind;
    // Rounds to the nearest frame: at 60 frames per second 0.5 s is 30 frames and 0.005 s is none.
    auto frames = [&](float seconds) { return static_cast<int>(std::lround(seconds * hooks.frameRate)); };
    auto stopped = [&] { return hooks.stop && hooks.stop(); };
    for (const ScriptCommand& c : script.commands) {
        if (stopped())
            return;
        const Vec2 p{c.args[0], c.args[1]};
        const int id = c.pointer;
        switch (c.kind) {
        case K::Wait:
            // stop is asked before each frame, so a long wait can be cut short.
            for (int i = frames(c.args[0]); i > 0 && !stopped(); --i)
                hooks.frame();
            break;
        case K::Down:
            InputQueue::Push(InputEvent::Down(p, id));
            hooks.frame();
            break;
        case K::Move:
            InputQueue::Push(InputEvent::Move(p, id));
            hooks.frame();
            break;
        case K::Up:
            InputQueue::Push(InputEvent::Up(p, id));
            hooks.frame();
            break;
        case K::Tap:
            InputQueue::Push(InputEvent::Down(p, id));
            // The frame in between lets the game see the press and the release in separate frames.
            hooks.frame();
            InputQueue::Push(InputEvent::Up(p, id));
            hooks.frame();
            break;
        case K::Drag: {
            const Vec2 to{c.args[2], c.args[3]};
            // At least one step, so that even a drag of 0 seconds sends a move to its end and the
            // division below is defined.
            const int n = std::max(1, frames(c.args[4]));
            InputQueue::Push(InputEvent::Down(p, id));
            hooks.frame();
            for (int i = 1; i <= n && !stopped(); ++i) {
                // Starts at 1/n because the press was already at the start. From x 0 to 100 in 4
                // steps the moves land on 25, 50, 75 and 100.
                const float t = static_cast<float>(i) / static_cast<float>(n);
                InputQueue::Push(InputEvent::Move(p + (to - p) * t, id));
                hooks.frame();
            }
            // Sent even when stop broke the loop, so the pointer is not left held down.
            InputQueue::Push(InputEvent::Up(to, id));
            hooks.frame();
            break;
        }
        case K::Key:
            InputQueue::Push(InputEvent::Key(c.text));
            hooks.frame();
            break;
        case K::Shot:
            // Runs no frame, so the hook acts on the state the last frame left.
            if (hooks.shot)
                hooks.shot(c.text);
            break;
        case K::Dump:
            if (hooks.dump)
                hooks.dump(c.text);
            break;
        case K::Pause:
            // Pause and resume go through the same queue as touches, so they keep their place in
            // the script's order.
            InputQueue::Push(InputEvent::Of(InputEvent::Type::Pause));
            hooks.frame();
            break;
        case K::Resume:
            InputQueue::Push(InputEvent::Of(InputEvent::Type::Resume));
            hooks.frame();
            break;
        }
    }
}

} // namespace engine
