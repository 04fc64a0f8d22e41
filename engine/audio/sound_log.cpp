#include "engine/audio/sound_log.h"

#include <algorithm>
#include <mutex>

namespace engine {
namespace {

constexpr size_t kKept = 500;
std::mutex g_mutex;
// A ring of kept entries: recording assigns into an old entry, whose clip name keeps its storage, so a sound
// played during play makes no allocation once the ring has gone round.
std::vector<SoundEvent> g_ring;
size_t g_next = 0, g_count = 0;

} // namespace

void SoundLog::Record(SoundEvent event) {
    Record(event.kind, event.clip, event.time, event.volume, event.loop);
}

void SoundLog::Record(SoundEvent::Kind kind, const std::string& clip, double time, float volume, bool loop) {
    std::lock_guard lock(g_mutex);
    if (g_ring.size() < kKept) {
        g_ring.resize(kKept);
        for (SoundEvent& e : g_ring)
            e.clip.reserve(64); // room for any clip path, so the first round allocates nothing either
    }
    SoundEvent& e = g_ring[g_next];
    e.kind = kind;
    e.clip = clip;
    e.time = time;
    e.volume = volume;
    e.loop = loop;
    g_next = (g_next + 1) % kKept;
    g_count = std::min(g_count + 1, kKept);
}

std::vector<SoundEvent> SoundLog::Recent(size_t count) {
    std::lock_guard lock(g_mutex);
    const size_t n = std::min(count, g_count);
    std::vector<SoundEvent> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(g_ring[(g_next + kKept - n + i) % kKept]);
    return out;
}

void SoundLog::Clear() {
    std::lock_guard lock(g_mutex);
    g_next = g_count = 0;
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
