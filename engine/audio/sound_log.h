// A record of what the audio sources did: every sound started (one-shots and the assigned clip), and every
// pause, resume and stop of an assigned clip, with the game time. It is kept whether or not a device plays
// them, so headless runs and tests can tell what was heard. The last 500 entries are kept.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct SoundEvent {
    enum class Kind { Start, Pause, Resume, Stop };
    Kind kind = Kind::Start;
    std::string clip; // the clip's content path, as scene data names it
    double time = 0;  // game clock
    float volume = 1;
    bool loop = false;
};

class SoundLog {
public:
    static void Record(SoundEvent event);
    static void Record(SoundEvent::Kind kind, const std::string& clip, double time, float volume, bool loop);
    static std::vector<SoundEvent> Recent(size_t count = 500);
    static void Clear();
    static const char* KindName(SoundEvent::Kind kind);
};

} // namespace engine
