/*
 * Sends each log line to stderr, to a bounded history and to every live LogCapture. All of it sits
 * in one State behind one mutex, and WriteLog is the only way in. A LogCapture holds just an id
 * into the shared map. Readers copy lines under the lock and work on the copy; since the mutex is
 * not recursive, they must not call Recent or Lines while holding it.
 */
#include "engine/data/log.h"

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

namespace engine {
namespace {
struct State {
    std::mutex mutex;
    std::deque<LogLine> recent;
    // Unlike the history these lists have no limit, so a long-lived capture keeps growing.
    std::map<size_t, std::vector<LogLine>> captures;
    size_t nextCapture = 1;
    bool echo = true;
};
State& state() {
    // Built on first use, so logging also works from other static initialisers.
    static State s;
    return s;
}
constexpr size_t kKeep = 1000;

// Prefixes are added only here, for the echo and RecentText; stored lines and LogCapture::Texts go
// without.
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
        // As a signed char, bytes from 0x80 up would be negative and get escaped; this way UTF-8
        // passes unchanged.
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
            // Byte 0x1b becomes \x1b: the high half gives 1, the low half 11, which is b.
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

void WriteLog(LogLevel level, std::string_view message) {
    State& s = state();
    // Lines often carry outside text (addresses, server replies): a NUL must not cut one short, nor a newline
    // forge another.
    LogLine line{level, EscapeForLog(message)};
    // One lock over all three outputs keeps their line order the same.
    std::lock_guard lock(s.mutex);
    if (s.echo)
        std::fprintf(stderr, "%s\n", Format(line).c_str());
    for (auto& [id, lines] : s.captures)
        lines.push_back(line);
    // Moved last, because the echo and the captures still need the line.
    s.recent.push_back(std::move(line));
    if (s.recent.size() > kKeep)
        s.recent.pop_front();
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
    // Asking for more than is kept gives everything, oldest first.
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
}

LogCapture::LogCapture() {
    std::lock_guard lock(state().mutex);
    id_ = state().nextCapture++;
    // Indexing creates the empty list that WriteLog will find.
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

// Searches the escaped text: a fragment with a real newline never matches, one with a backslash
// and an n can.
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
