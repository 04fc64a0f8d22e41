/*
 * Reads a sound's rate, channel count and frame count straight from its bytes and keeps one shared
 * clip per path. LoadAudioClip resolves the path, reads the file, tries the WAV reader and then
 * the Ogg one, and caches the result, silent clips included. The current device pointer is also
 * held here, but loading a clip does not touch it.
 */
#include "engine/audio/audio_clip.h"

#include "engine/data/file_io.h"

#include "engine/core/render_log.h"
#include "engine/data/content.h"

#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// Not owned: nothing here deletes it, and null means there is no device.
AudioDevice* g_device = nullptr;
std::mutex g_mutex;
std::map<std::string, AudioClipRef> g_clips;

std::uint32_t U32(const std::uint8_t* p) {
    // The top byte is widened to unsigned before its shift, because 0x80 or more shifted by 24
    // does not fit a signed int. Bytes 44 AC 00 00 give 0xAC44, which is 44100.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

AudioDevice* CurrentAudioDevice() {
    return g_device;
}
void SetCurrentAudioDevice(AudioDevice* device) {
    g_device = device;
}

// Walks the chunks after the 12-byte RIFF header and needs "fmt " to come before "data". out is
// written only on success, so the Ogg reader can be tried next with the same SoundInfo.
bool ReadWavInfo(const std::uint8_t* d, std::size_t n, SoundInfo& out) {
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return false;
    int channels = 0, rate = 0, bits = 0;
    std::size_t pos = 12;
    while (pos + 8 <= n) {
        std::uint32_t len = U32(d + pos + 4);
        const std::uint8_t* body = d + pos + 8;
        std::size_t avail = n - pos - 8;
        if (std::memcmp(d + pos, "fmt ", 4) == 0) {
            if (len < 16 || avail < 16)
                return false;
            std::uint16_t format = U16(body);
            // 1 is integer PCM, 3 is float and 0xFFFE is the extensible form of the header.
            if (format != 1 && format != 3 && format != 0xFFFE)
                return false;
            channels = U16(body + 2);
            rate = static_cast<int>(U32(body + 4));
            bits = U16(body + 14);
        } else if (std::memcmp(d + pos, "data", 4) == 0) {
            // Whole-byte samples and at least one channel keep the divisor below from being zero.
            if (channels <= 0 || rate <= 0 || bits <= 0 || bits % 8)
                return false;
            // A truncated file plays what it has.
            std::size_t bytes = std::min<std::size_t>(len, avail);
            out.frequency = rate;
            out.channels = channels;
            // 176400 bytes of 16-bit stereo make 176400 / (2 x 2) = 44100 frames; a partial last
            // frame is dropped.
            out.frames = static_cast<std::int64_t>(bytes / (static_cast<std::size_t>(channels) * (bits / 8)));
            return true;
        }
        // Chunks are padded to an even size: one of 5 bytes moves pos by 8 + 5 + 1 = 14.
        pos += 8 + static_cast<std::size_t>(len) + (len & 1);
    }
    return false;
}

bool ReadOggInfo(const std::uint8_t* d, std::size_t n, SoundInfo& out) {
    // The minimum size also keeps n - 27, where the backward search starts, from wrapping below
    // zero.
    if (n < 58 || std::memcmp(d, "OggS", 4) != 0)
        return false;
    // First page carries the Vorbis identification header.
    std::size_t segs = d[26];
    std::size_t hdr = 27 + segs;
    if (hdr + 16 > n || d[hdr] != 1 || std::memcmp(d + hdr + 1, "vorbis", 6) != 0)
        return false;
    out.channels = d[hdr + 11];
    out.frequency = static_cast<int>(U32(d + hdr + 12));
    if (out.channels <= 0 || out.frequency <= 0)
        return false;
    // The last page's granule position is the stream's length in frames.
    for (std::size_t p = n - 27 + 1; p-- > 0;) {
        if (std::memcmp(d + p, "OggS", 4) != 0)
            continue;
        std::int64_t g = 0;
        for (int k = 7; k >= 0; --k)
            g = (g << 8) | d[p + 6 + k];
        // A position of -1 marks a page on which no packet ends, so the search goes on to an
        // earlier page.
        if (g < 0)
            continue;
        out.frames = g;
        return true;
    }
    return false;
}

AudioClipRef LoadAudioClip(const std::string& path) {
    // Held through the file read, so two threads asking for the same path load it once.
    std::lock_guard lock(g_mutex);
    if (auto it = g_clips.find(path); it != g_clips.end())
        return it->second;
    auto clip = std::make_shared<AudioClip>();
    clip->name = path;
    std::string file = ResolveContentPath(path);
    clip->file = file;
    FileRead read = ReadRegularFile(file, kMaxSoundFileBytes);
    std::string error;
    if (!read.ok()) {
        error = read.status == FileRead::Status::Missing ? "file not found" : read.reason;
    } else {
        const std::vector<std::uint8_t> bytes(read.text.begin(), read.text.end());
        SoundInfo info;
        if (ReadWavInfo(bytes.data(), bytes.size(), info) || ReadOggInfo(bytes.data(), bytes.size(), info)) {
            clip->frequency = info.frequency;
            clip->channels = info.channels;
            clip->samples = info.frames;
            clip->length = static_cast<float>(static_cast<double>(info.frames) / info.frequency);
        } else {
            error = "not a WAV or Ogg Vorbis file";
        }
    }
    if (!error.empty()) {
        RenderLog("sound \"" + path + "\": " + error + "; it will be silent");
        clip->silent = true;
    }
    // Failures are cached too: a missing file is logged once and not looked for again.
    g_clips.emplace(path, clip);
    return clip;
}

} // namespace engine
