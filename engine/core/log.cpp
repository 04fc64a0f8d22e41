#include "engine/core/log.h"

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

namespace engine {
namespace {
// A line met again in the same or the next frame while still among the last few distinct ones is a flood: it is
// shown a few times, then only counted. The count is written when the flood pauses for a frame, when the line
// drops out of that window, or on FlushRepeats.
struct Repeat {
    LogLevel level;
    std::string text;
    unsigned long long frame = 0;
    size_t shown = 1;
    size_t counted = 0;
};
constexpr size_t kRepeatWindow = 16;
constexpr size_t kShownRepeats = 3;

struct State {
    std::mutex mutex;
    std::deque<Repeat> repeats;
    std::deque<LogLine> recent;
    std::map<size_t, std::vector<LogLine>> captures;
    size_t nextCapture = 1;
    unsigned long long frame = 0;
    bool echo = true;
};
State& state() {
    static State s;
    return s;
}
constexpr size_t kKeep = 1000;

std::string Format(const LogLine& l) {
    switch (l.level) {
    case LogLevel::Warning:
        return "warning: " + l.text;
    case LogLevel::Error:
        return "error: " + l.text;
    default:
        return l.text;
    }
}

} // namespace

std::string EscapeForLog(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

namespace {

void EmitLocked(State& s, LogLine line) {
    if (s.echo)
        std::fprintf(stderr, "%s\n", Format(line).c_str());
    for (auto& [id, lines] : s.captures)
        lines.push_back(line);
    s.recent.push_back(std::move(line));
    if (s.recent.size() > kKeep)
        s.recent.pop_front();
}

void EmitCountLocked(State& s, Repeat& r) {
    if (r.counted == 0)
        return;
    EmitLocked(s, {r.level, r.text + " (repeated " + std::to_string(r.counted) + " times)"});
    r.counted = 0;
}
} // namespace

void WriteLog(LogLevel level, std::string_view raw) {
    State& s = state();
    // Lines often carry outside text (addresses, server replies): a NUL must not cut one short, nor a newline
    // forge another.
    const std::string message = EscapeForLog(raw);
    std::lock_guard lock(s.mutex);
    for (Repeat& r : s.repeats)
        if (r.level == level && r.text == message) {
            const bool flooding = s.frame - r.frame <= 1;
            r.frame = s.frame;
            if (!flooding) {
                EmitCountLocked(s, r);
                r.shown = 0;
            }
            if (r.shown >= kShownRepeats) {
                ++r.counted;
                return;
            }
            ++r.shown;
            EmitLocked(s, {level, message});
            return;
        }
    s.repeats.push_back({level, message, s.frame});
    if (s.repeats.size() > kRepeatWindow) {
        EmitCountLocked(s, s.repeats.front());
        s.repeats.pop_front();
    }
    EmitLocked(s, {level, message});
}

void LogHistory::NextFrame() {
    std::lock_guard lock(state().mutex);
    ++state().frame;
}

void LogHistory::FlushRepeats() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (Repeat& r : s.repeats)
        EmitCountLocked(s, r);
}

void Log(std::string_view m) {
    WriteLog(LogLevel::Info, m);
}
void LogWarning(std::string_view m) {
    WriteLog(LogLevel::Warning, m);
}
void LogError(std::string_view m) {
    WriteLog(LogLevel::Error, m);
}

std::vector<LogLine> LogHistory::Recent(size_t count) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const size_t n = std::min(count, s.recent.size());
    return {s.recent.end() - static_cast<std::ptrdiff_t>(n), s.recent.end()};
}

std::vector<std::string> LogHistory::RecentText(size_t count) {
    std::vector<std::string> out;
    for (auto& l : Recent(count))
        out.push_back(Format(l));
    return out;
}

void LogHistory::SetEcho(bool toStderr) {
    std::lock_guard lock(state().mutex);
    state().echo = toStderr;
}

void LogHistory::Clear() {
    std::lock_guard lock(state().mutex);
    state().recent.clear();
    state().repeats.clear();
}

LogCapture::LogCapture() {
    LogHistory::FlushRepeats();
    std::lock_guard lock(state().mutex);
    state().repeats.clear(); // a new observer sees each line at least once
    id_ = state().nextCapture++;
    state().captures[id_];
}

LogCapture::~LogCapture() {
    std::lock_guard lock(state().mutex);
    state().captures.erase(id_);
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(state().mutex);
    return state().captures[id_];
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> out;
    for (auto& l : Lines())
        out.push_back(l.text);
    return out;
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (auto& l : Lines())
        if (l.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

size_t LogCapture::Count(LogLevel level) const {
    size_t n = 0;
    for (auto& l : Lines())
        n += l.level == level ? 1 : 0;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(state().mutex);
    state().captures[id_].clear();
}

} // namespace engine
