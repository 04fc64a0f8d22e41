// The engine log: plain, warning and error lines, printed to stderr and kept (the last 1000) for dumps and
// tests. Thread-safe. Control characters in a message are escaped, so one call is always one whole line. LogCapture
// collects every line written while it exists. A flood (a line repeated in the same or the next frame while still
// among the last 16 distinct lines) is shown three times, then counted: "<line> (repeated N times)" follows once it
// pauses or drops out of that window, or at FlushRepeats (dumps and the end of a run call it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);

class LogHistory {
public:
    static std::vector<LogLine> Recent(size_t count);
    // Lines formatted as the dump shows them ("text", "warning: text", "error: text").
    static std::vector<std::string> RecentText(size_t count);
    static void SetEcho(bool toStderr); // stderr printing (on by default)
    static void Clear();
    // Writes the counts of lines still being repeated.
    static void FlushRepeats();
    // The world's frame tick: lines apart by more than a frame are separate events, not a flood.
    static void NextFrame();
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts() const;
    bool Contains(std::string_view fragment) const;
    size_t Count(LogLevel level) const;
    void Clear();

private:
    friend void WriteLog(LogLevel, std::string_view);
    size_t id_;
};

void WriteLog(LogLevel level, std::string_view message);

// Control characters as \n, \r, \t or \xNN; every line written goes through it.
std::string EscapeForLog(std::string_view text);

} // namespace engine
