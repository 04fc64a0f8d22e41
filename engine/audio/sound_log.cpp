#include "engine/audio/sound_log.h"

#include <deque>
#include <mutex>

namespace engine {
namespace {

constexpr size_t kKept = 500;
std::mutex g_mutex;
std::deque<SoundEvent> g_events;

} // namespace

void SoundLog::Record(SoundEvent event) {
    std::lock_guard lock(g_mutex);
    if (g_events.size() == kKept)
        g_events.pop_front();
    g_events.push_back(std::move(event));
}

std::vector<SoundEvent> SoundLog::Recent(size_t count) {
    std::lock_guard lock(g_mutex);
    const size_t n = std::min(count, g_events.size());
    return {g_events.end() - static_cast<std::ptrdiff_t>(n), g_events.end()};
}

void SoundLog::Clear() {
    std::lock_guard lock(g_mutex);
    g_events.clear();
}

const char* SoundLog::KindName(SoundEvent::Kind kind) {
    switch (kind) {
    case SoundEvent::Kind::Start:
        return "start";
    case SoundEvent::Kind::Pause:
        return "pause";
    case SoundEvent::Kind::Resume:
        return "resume";
    case SoundEvent::Kind::Stop:
        return "stop";
    }
    return "?";
}

} // namespace engine
