// The committed sounds are exactly what the generator writes, and the generated clips are well-formed and in tune.
#include "tools/synth/synth.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps every byte as stored, which the byte-for-byte comparison of clips relies on. A
// file that cannot be opened reads as an empty string rather than an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Synthesised on the first call and kept for the rest of the process, so the tests share one set
// and pointers from Find into it stay valid.
const std::vector<synth::Sound>& Generated() {
    static const std::vector<synth::Sound> all = synth::AllSounds();
    return all;
}

// The result points into `all`, so it must not outlive that vector; null when no clip has the
// name.
const synth::Sound* Find(const std::vector<synth::Sound>& all, const std::string& name) {
    for (const auto& s : all) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

// Energy at one frequency over the first `seconds` of a clip (Goertzel).
double Power(const std::vector<int16_t>& x, double freq, double seconds) {
    const size_t n = std::min(x.size(), size_t(seconds * synth::kRate));
    const double w = 2.0 * std::cos(2.0 * synth::kPi * freq / synth::kRate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // A two-term resonator tuned to `freq`: input at that frequency builds up in s1 and s2,
        // other input largely cancels.
        const double s = x[i] + w * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Squared magnitude, not divided by n, so results compare only over the same span of the same
    // clip.
    return s1 * s1 + s2 * s2 - w * s1 * s2;
}

} // namespace

TEST(Sounds, CommittedFilesMatchTheGenerator) {
    const fs::path committed = fs::path(DOLLHOUSE_SOURCE_DIR) / "content" / "sounds";
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path out = fs::temp_directory_path() / ("dollhouse_synth_" + std::to_string(::getpid()));
    std::string error;
    ASSERT_TRUE(synth::WriteAll(out, error)) << error;

    std::set<std::string> generated, shipped;
    for (const auto& e : fs::directory_iterator(out)) {
        generated.insert(e.path().filename().string());
    }
    for (const auto& e : fs::directory_iterator(committed)) {
        // Other file types may sit beside the committed clips, but whatever the generator writes
        // is counted.
        if (e.path().extension() == ".wav") {
            shipped.insert(e.path().filename().string());
        }
    }
    EXPECT_EQ(generated, shipped) << "regenerate with: cmake --build build/debug --target sounds";
    for (const std::string& name : generated) {
        // A plain bool check, so a mismatch prints the name and not the binary contents.
        EXPECT_TRUE(ReadFile(out / name) == ReadFile(committed / name)) << name << " differs from the generator";
    }
    fs::remove_all(out);
}

TEST(Sounds, HeaderDescribes16BitMono22050) {
    const std::string wav = synth::WavBytes({0, 1000, -1000});
    // A 44-byte header plus three 2-byte samples; the fixed offsets below need this size, hence
    // ASSERT.
    ASSERT_EQ(wav.size(), 44u + 6u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    auto u32 = [&wav](size_t at) {
        // Each byte goes through uint8_t first, since a negative char would sign-extend over the
        // higher bytes.
        return uint32_t(uint8_t(wav[at])) | uint32_t(uint8_t(wav[at + 1])) << 8 | uint32_t(uint8_t(wav[at + 2])) << 16 |
               uint32_t(uint8_t(wav[at + 3])) << 24;
    };
    // The size leaves out the first 8 bytes: 50 - 8 = 42.
    EXPECT_EQ(u32(4), 42u);             // RIFF size
    EXPECT_EQ(u32(20) & 0xffff, 1u);    // PCM
    EXPECT_EQ(u32(20) >> 16, 1u);       // mono
    EXPECT_EQ(u32(24), 22050u);         // rate
    EXPECT_EQ(u32(28), 44100u);         // byte rate
    EXPECT_EQ(u32(32), 2u | 16u << 16); // block align, bits
    EXPECT_EQ(u32(40), 6u);             // data bytes
    // The second sample starts at 44 + 2 = 46, and 1000 is 0x03e8, low byte first.
    EXPECT_EQ(uint8_t(wav[46]), 0xe8);  // 1000 little-endian
    EXPECT_EQ(uint8_t(wav[47]), 0x03);
}

bool IsMusic(const synth::Sound& s) {
    return s.name.rfind("music_", 0) == 0;
}

TEST(Sounds, EveryClipIsShortAudibleAndStartsAndEndsQuietly) {
    for (const auto& s : Generated()) {
        if (IsMusic(s)) {
            continue; // the loops: below
        }
        SCOPED_TRACE(s.name);
        // Fatal on failure, because front() and back() below need a non-empty clip.
        ASSERT_GT(s.samples.size(), size_t(0.02 * synth::kRate));
        EXPECT_LE(s.samples.size(), size_t(2.0 * synth::kRate) + 1);
        int peak = 0;
        for (int16_t v : s.samples) {
            peak = std::max(peak, std::abs(int(v)));
        }
        EXPECT_GT(peak, 20000);
        EXPECT_LT(std::abs(int(s.samples.front())), 2000);
        EXPECT_LT(std::abs(int(s.samples.back())), 200);
    }
}

// The background loops are long and go round without a seam: the step from the last sample back to the first is
// no bigger than the steps inside the loop.
TEST(Sounds, MusicLoopsAreLongAndSeamless) {
    int loops = 0;
    for (const auto& s : Generated()) {
        if (!IsMusic(s)) {
            continue;
        }
        SCOPED_TRACE(s.name);
        ++loops;
        EXPECT_GE(s.samples.size(), size_t(10.0 * synth::kRate));
        int steepest = 0;
        for (size_t i = 1; i < s.samples.size(); ++i) {
            steepest = std::max(steepest, std::abs(int(s.samples[i]) - int(s.samples[i - 1])));
        }
        EXPECT_LE(std::abs(int(s.samples.front()) - int(s.samples.back())), steepest);
    }
    // An exact count, so the test cannot pass by matching no clip.
    EXPECT_EQ(loops, 2);
}

TEST(Sounds, PianoKeysAreTunedToEqualTemperament) {
    const auto& all = Generated();
    struct Case {
        const char* name;
        double hz;
    };
    for (const Case& c :
         {Case{"piano_C4", 261.626}, Case{"piano_A4", 440.0}, Case{"piano_Fs5", 739.989}, Case{"piano_C6", 1046.502}}) {
        SCOPED_TRACE(c.name);
        const synth::Sound* s = Find(all, c.name);
        ASSERT_NE(s, nullptr);
        const double on = Power(s->samples, c.hz, 0.3);
        // The neighbours of A4 lie near 466.2 and 415.3 Hz; a clip a semitone out of tune would
        // put its energy there instead.
        EXPECT_GT(on, 20.0 * Power(s->samples, c.hz * synth::Semitones(1.0), 0.3));
        EXPECT_GT(on, 20.0 * Power(s->samples, c.hz * synth::Semitones(-1.0), 0.3));
    }
    int keys = 0;
    for (const auto& s : all) {
        keys += s.name.rfind("piano_", 0) == 0;
    }
    // Two octaves of 12 semitones plus the closing C: 24 + 1.
    EXPECT_EQ(keys, 25); // C4..C6 chromatic
}
