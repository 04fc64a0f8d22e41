#include "engine/core/log.h"

#include <cstddef>
#include <cstdio>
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

// A list used as a ring of the last `capacity` entries, oldest first from `head` once full. Its room is made at
// once, so logging in play makes no allocation for the lists themselves.
template <class T> struct Ring {
    explicit Ring(std::size_t capacity) : capacity(capacity) { items.reserve(capacity); }
    std::size_t capacity;
    std::vector<T> items;
    std::size_t head = 0;

    std::size_t Size() const { return items.size(); }
    T& At(std::size_t i) { return items[(head + i) % items.size()]; } // 0 is the oldest
    // Adds `item`; when full, the oldest makes room and is handed to `leaving` first.
    template <class F> void Push(T item, F&& leaving) {
        if (items.size() < capacity) {
            items.push_back(std::move(item));
            return;
        }
        leaving(items[head]);
        items[head] = std::move(item);
        head = (head + 1) % capacity;
    }
    void Clear() {
        items.clear();
        head = 0;
    }
};

struct State {
    std::mutex mutex;
    Ring<Repeat> repeats{kRepeatWindow};
    Ring<LogLine> recent{1000};
    std::map<size_t, std::vector<LogLine>> captures;
    size_t nextCapture = 1;
    unsigned long long frame = 0;
    bool echo = true;
};
State& state() {
    static State s;
    return s;
}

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
    s.recent.Push(std::move(line), [](LogLine&) {});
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
    for (std::size_t i = 0; i < s.repeats.Size(); ++i)
        if (Repeat& r = s.repeats.At(i); r.level == level && r.text == message) {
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
    s.repeats.Push({level, message, s.frame}, [&s](Repeat& oldest) { EmitCountLocked(s, oldest); });
    EmitLocked(s, {level, message});
}

void LogHistory::NextFrame() {
    std::lock_guard lock(state().mutex);
    ++state().frame;
}

void LogHistory::FlushRepeats() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (std::size_t i = 0; i < s.repeats.Size(); ++i)
        EmitCountLocked(s, s.repeats.At(i));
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
    const size_t n = std::min(count, s.recent.Size());
    std::vector<LogLine> out;
    out.reserve(n);
    for (size_t i = s.recent.Size() - n; i < s.recent.Size(); ++i)
        out.push_back(s.recent.At(i));
    return out;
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
    state().recent.Clear();
    state().repeats.Clear();
}

LogCapture::LogCapture() {
    LogHistory::FlushRepeats();
    std::lock_guard lock(state().mutex);
    state().repeats.Clear(); // a new observer sees each line at least once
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
