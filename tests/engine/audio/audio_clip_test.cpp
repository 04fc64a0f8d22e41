/*
 * Checks sound lengths read from WAV and Ogg headers, the silent clip given for unusable files,
 * and loading and playback through the SDL audio device. Wav builds sound bytes in memory: the
 * header test reads them directly, while the device tests write them to temporary files and load
 * those by path. Device tests keep one order: construct the device, skip if it has no driver, then
 * load a sound to get a non-negative id, which Play turns into a channel. Sounds with 256 KiB of
 * samples or more are expected to stream, smaller ones to be held converted.
 */
#include "backends/sdl/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/render_log.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

// Builds a PCM WAV file with dataBytes zero bytes as samples and all numbers little-endian. The
// RIFF size is left 0, so ReadWavInfo has to succeed without relying on it.
std::vector<std::uint8_t> Wav(int rate, int channels, int bits, std::uint32_t dataBytes, bool extraChunk = false) {
    std::vector<std::uint8_t> v;
    auto u32 = [&](std::uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t x) { v.push_back(x & 255), v.push_back(static_cast<std::uint8_t>(x >> 8)); };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF"), u32(0), tag("WAVE");
    tag("fmt "), u32(16), u16(1), u16(static_cast<std::uint16_t>(channels)), u32(static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame: 22050 Hz mono 16-bit gives 44100 and 2.
    u32(static_cast<std::uint32_t>(rate * channels * bits / 8)), u16(static_cast<std::uint16_t>(channels * bits / 8));
    u16(static_cast<std::uint16_t>(bits));
    // A chunk of odd size is followed by a pad byte that its size does not count: the size says 3,
    // four bytes are written. A reader that steps over only 3 would miss the data chunk behind it.
    if (extraChunk)
        tag("LIST"), u32(3), v.insert(v.end(), {1, 2, 3, 0});
    tag("data"), u32(dataBytes);
    v.resize(v.size() + dataBytes, 0);
    return v;
}

TEST(AudioClip, WavLengthIsBytesOverRateChannelsSampleSize) {
    struct Case {
        int rate, channels, bits;
        std::uint32_t bytes;
        double seconds;
    };
    // In the first case 176400 bytes at 4 per frame are 44100 frames, one second at 44100 Hz. In
    // the last, 288000 bytes at 2 per frame are 144000 frames, three seconds at 48000 Hz.
    const Case cases[] = {{44100, 2, 16, 44100 * 4, 1.0}, {22050, 1, 8, 11025, 0.5}, {48000, 1, 16, 96000 * 3, 3.0}};
    for (const auto& c : cases) {
        auto w = Wav(c.rate, c.channels, c.bits, c.bytes, true);
        SoundInfo info;
        ASSERT_TRUE(ReadWavInfo(w.data(), w.size(), info));
        EXPECT_DOUBLE_EQ(static_cast<double>(info.frames) / info.frequency, c.seconds);
    }
    SoundInfo info;
    const std::uint8_t junk[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 4, 0, 0, 0};
    EXPECT_FALSE(ReadWavInfo(junk, sizeof junk, info)); // data before fmt
}

TEST(AudioClip, OggLengthFromTheLastGranule) {
    // 27 header bytes, one segment table byte and the 30-byte Vorbis identification packet, which
    // starts at offset 28.
    std::vector<std::uint8_t> page(58, 0);
    std::copy_n("OggS", 4, page.begin());
    page[26] = 1;  // one segment
    page[27] = 30; // segment length
    page[28] = 1;
    std::copy_n("vorbis", 6, page.begin() + 29);
    page[39] = 2;                                      // channels
    page[40] = 0x44, page[41] = 0xAC, page[42] = 0x00; // 44100
    // The closing page is a bare header. Its bytes 6 to 13 hold the granule position, which for
    // Vorbis counts the frames up to the end of the page.
    std::vector<std::uint8_t> last(28, 0);
    std::copy_n("OggS", 4, last.begin());
    // 110250 frames, which at 44100 Hz make 2.5 s.
    std::int64_t granule = 44100 * 2 + 22050;
    for (int k = 0; k < 8; ++k)
        last[6 + k] = static_cast<std::uint8_t>(granule >> (8 * k));
    page.insert(page.end(), last.begin(), last.end());
    SoundInfo info;
    ASSERT_TRUE(ReadOggInfo(page.data(), page.size(), info));
    EXPECT_EQ(info.channels, 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(info.frames) / info.frequency, 2.5);
}

TEST(AudioClip, MissingOrBrokenFileIsSilentWithOneLogLine) {
    std::vector<std::string> lines;
    SetRenderLogSink([&](const std::string& l) { lines.push_back(l); });
    std::string dir = ::testing::TempDir();
    std::string broken = dir + "/broken_clip.wav";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(broken) << "not a sound";
    auto a = LoadAudioClip(dir + "/no_such_clip.wav");
    auto b = LoadAudioClip(broken);
    // Loading the same path again gives the same clip and adds no log line: three loads, two
    // lines.
    auto again = LoadAudioClip(broken);
    // The sink writes to a local vector, so it is taken off before that goes out of scope.
    SetRenderLogSink(nullptr);
    EXPECT_TRUE(a->silent);
    EXPECT_TRUE(b->silent);
    EXPECT_EQ(b, again);
    EXPECT_EQ(a->length, 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("no_such_clip.wav"), std::string::npos);
}

TEST(AudioClip, MixerPlaysOnTheDummyDriver) {
    std::string file = ::testing::TempDir() + "/tone.wav";
    // One second of 2-byte frames: small enough to be held in memory, long enough to be still
    // playing when IsPlaying is asked.
    auto w = Wav(22050, 1, 16, 22050 * 2);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size()));
    sdl::SdlAudioDevice dev;
    if (!dev.Ok())
        GTEST_SKIP() << "no audio driver";
    int s = dev.LoadSound(file);
    ASSERT_GE(s, 0);
    int a = dev.Play(s, 1, false), b = dev.Play(s, 0.5f, false);
    EXPECT_NE(a, b); // one-shots overlap on separate channels
    EXPECT_TRUE(dev.IsPlaying(a));
    dev.Stop(a);
    EXPECT_FALSE(dev.IsPlaying(a));
}

// A long sound (music) streams from its file: it plays and stops like any other; a second one takes the music over,
// and the first play's channel then neither reports playing nor stops the second. A broken one fails with one line.
TEST(AudioClip, ALongSoundStreamsAndABrokenOneFailsWithOneLine) {
    const std::string file = ::testing::TempDir() + "/music.wav";
    auto w = Wav(22050, 1, 16, 22050 * 2 * 8); // eight seconds: long enough to stream
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size()));
    const std::string other = ::testing::TempDir() + "/other_music.wav";
    std::ofstream(other, std::ios::binary)
        .write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size()));
    const std::string broken = ::testing::TempDir() + "/broken_music.wav";
    // 409600 bytes, also above the streaming size, but with no sound header.
    std::ofstream(broken, std::ios::binary) << std::string(400 * 1024, 'x');
    sdl::SdlAudioDevice dev;
    if (!dev.Ok())
        GTEST_SKIP() << "no audio driver";
    dev.PrepareSound(file);
    dev.PrepareSound(broken);
    // The second file is loaded without being prepared first, so both ways of loading are covered.
    const int s = dev.LoadSound(file), t = dev.LoadSound(other);
    ASSERT_GE(s, 0);
    ASSERT_GE(t, 0);
    EXPECT_EQ(dev.SoundBufferBytes(s), 0u) << "a long sound is held decoded";
    const int ch = dev.Play(s, 1, true);
    EXPECT_TRUE(dev.IsPlaying(ch));
    dev.Stop(ch);
    EXPECT_FALSE(dev.IsPlaying(ch));
    const int first = dev.Play(s, 1, true), second = dev.Play(t, 1, true);
    EXPECT_NE(first, second);
    EXPECT_FALSE(dev.IsPlaying(first));
    dev.Stop(first);
    EXPECT_TRUE(dev.IsPlaying(second));
    dev.Stop(second);
    EXPECT_FALSE(dev.IsPlaying(second));
    // Capturing starts here, so the count covers the LoadSound below and nothing logged before it.
    LogCapture log;
    EXPECT_EQ(dev.LoadSound(broken), -1);
    EXPECT_EQ(log.Lines().size(), 1u);
}

// A loaded short sound holds its samples in the mixer's format and no more: the conversion's wider working buffer is
// not kept (it was sixteen times the file's samples for 22 kHz mono); a long one streams and holds none.
TEST(AudioClip, ALoadedSoundHoldsOnlyItsConvertedSamples) {
    sdl::SdlAudioDevice dev;
    if (!dev.Ok())
        GTEST_SKIP() << "no audio driver";
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // The mixer can be queried only while it is open, so the device comes first. The result 1
    // means it has been opened once.
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    // For 16-bit stereo output this is 4 bytes.
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * SDL_AUDIO_BITSIZE(format) / 8;
    struct Case {
        int rate, channels;
        double seconds;
        bool prepared;
    } cases[] = {
        {22050, 1, 5, true}, {22050, 1, 0.5, false}, {44100, 2, 1, false}, {11025, 1, 8, true}, {22050, 1, 8, false}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = ::testing::TempDir() + "/fit" + std::to_string(n++) + ".wav";
        const auto frames = static_cast<std::uint32_t>(c.rate * c.seconds);
        auto w = Wav(c.rate, c.channels, 16, frames * c.channels * 2);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size()));
        if (c.prepared)
            dev.PrepareSound(file);
        const int s = dev.LoadSound(file);
        ASSERT_GE(s, 0) << file;
        // The size of the file's samples decides, not the duration: 8 s at 11025 Hz mono is 176400
        // bytes and is held, 8 s at 22050 Hz is 352800 bytes and streams.
        const bool streamed = frames * c.channels * 2 >= 256 * 1024;
        // With a 44100 Hz 16-bit stereo mixer, 5 s should take 882000 bytes, whatever the file's
        // own rate.
        const double expected = streamed ? 0 : c.seconds * rate * static_cast<double>(frameBytes);
        EXPECT_GE(static_cast<double>(dev.SoundBufferBytes(s)), expected * 0.99) << file;
        // The fixed 4096 bytes matter for small and streamed sounds, where a percentage allows
        // little or nothing.
        EXPECT_LE(static_cast<double>(dev.SoundBufferBytes(s)), expected * 1.02 + 4096) << file;
    }
}

} // namespace
