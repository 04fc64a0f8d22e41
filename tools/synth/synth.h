// Deterministic synthesis of the game's sound effects, voices and piano notes as 16-bit mono 22050 Hz WAV files.
// Only +, -, *, / and floor are used on doubles (own sine and exponential, own random source), so the bytes are the
// same on every build and optimisation level. AllSounds() lists every sound; WriteAll(dir) writes them as <name>.wav.
// Header-only so the byte-for-byte test can run the very same code as the tool.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Sound {
    std::string name;
    std::vector<int16_t> samples;
};

// Sine by range reduction and a Taylor series: libm results may differ between versions and constant folding.
inline double Sin(double x) {
    x -= std::floor(x / (2.0 * kPi) + 0.5) * (2.0 * kPi);
    if (x > kPi / 2.0) {
        x = kPi - x;
    } else if (x < -kPi / 2.0) {
        x = -kPi - x;
    }
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 9; ++n) {
        term *= -x2 / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

inline double Exp(double x) {
    int halvings = 0;
    while (x > 0.5 || x < -0.5) {
        x *= 0.5;
        ++halvings;
    }
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term *= x / double(n);
        sum += term;
    }
    while (halvings-- > 0) {
        sum *= sum;
    }
    return sum;
}

// Natural logarithm by Newton steps on Exp, for x > 0.
inline double Log(double x) {
    double y = 0.0;
    for (int i = 0; i < 60; ++i) {
        y += 2.0 * (x - Exp(y)) / (x + Exp(y));
    }
    return y;
}

// Equal-tempered ratio 2^(s / 12).
inline double Semitones(double s) {
    const double ln2 = 0.69314718055994530942;
    return Exp(s / 12.0 * ln2);
}

class Rng {
public:
    explicit Rng(uint32_t seed) : state_(seed ? seed : 1u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double Uniform() { return double(Next() >> 8) / double(1u << 24); } // [0, 1)
    double Noise() { return Uniform() * 2.0 - 1.0; }                    // [-1, 1)

private:
    uint32_t state_;
};

using Buffer = std::vector<double>;

inline Buffer Silence(double seconds) {
    return Buffer(size_t(seconds * kRate), 0.0);
}

inline void MixAt(Buffer& into, const Buffer& what, double atSeconds, double gain = 1.0) {
    const size_t start = size_t(atSeconds * kRate);
    if (into.size() < start + what.size()) {
        into.resize(start + what.size(), 0.0);
    }
    for (size_t i = 0; i < what.size(); ++i) {
        into[start + i] += what[i] * gain;
    }
}

// Short linear fades at both ends so no sound starts or stops with a click.
inline void Fade(Buffer& b, double inSeconds, double outSeconds) {
    const size_t in = size_t(inSeconds * kRate), out = size_t(outSeconds * kRate);
    for (size_t i = 0; i < in && i < b.size(); ++i) {
        b[i] *= double(i) / double(in);
    }
    for (size_t i = 0; i < out && i < b.size(); ++i) {
        b[b.size() - 1 - i] *= double(i) / double(out);
    }
}

// Sine sweep from f0 to f1 (exponential glide) under an attack/exponential-decay envelope.
inline Buffer Chirp(double seconds, double f0, double f1, double attack, double decay, double second = 0.0) {
    Buffer b(size_t(seconds * kRate));
    double phase = 0.0;
    const double logRatio = Log(f1 / f0);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        const double u = t / seconds;
        const double f = f0 * Exp(u * logRatio);
        phase += f / kRate;
        phase -= std::floor(phase);
        const double env = (t < attack ? t / attack : 1.0) * Exp(-t / decay);
        b[i] = env * (Sin(2.0 * kPi * phase) + second * Sin(4.0 * kPi * phase));
    }
    return b;
}

// Damped sine partials: a knock, a bell, a hammer.
struct Partial {
    double freq, amp, decay;
};
inline Buffer Ring(double seconds, const std::vector<Partial>& partials, double attack = 0.002) {
    Buffer b(size_t(seconds * kRate), 0.0);
    for (const Partial& p : partials) {
        double phase = 0.0, env = 1.0;
        const double step = Exp(-1.0 / (p.decay * kRate));
        for (size_t i = 0; i < b.size(); ++i) {
            const double t = double(i) / kRate;
            phase += p.freq / kRate;
            phase -= std::floor(phase);
            b[i] += p.amp * env * (t < attack ? t / attack : 1.0) * Sin(2.0 * kPi * phase);
            env *= step;
        }
    }
    return b;
}

// Noise through a one-pole low-pass (cutoff as a 0..1 coefficient) with an exponential decay.
inline Buffer NoiseBurst(double seconds, double decay, double smooth, uint32_t seed, double highPass = 0.0) {
    Rng rng(seed);
    Buffer b(size_t(seconds * kRate));
    double lp = 0.0, prev = 0.0, env = 1.0;
    const double step = Exp(-1.0 / (decay * kRate));
    for (size_t i = 0; i < b.size(); ++i) {
        lp += smooth * (rng.Noise() - lp);
        const double hp = lp - prev * highPass;
        prev = lp;
        b[i] = hp * env;
        env *= step;
    }
    return b;
}

// State-variable band-pass over noise with a centre frequency that follows a curve over the sound.
template <typename Curve> Buffer SweptNoise(double seconds, Curve centre, double q, uint32_t seed) {
    Rng rng(seed);
    Buffer b(size_t(seconds * kRate));
    double low = 0.0, band = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double u = double(i) / double(b.size());
        const double f = 2.0 * Sin(kPi * centre(u) / kRate);
        const double high = rng.Noise() - low - q * band;
        band += f * high;
        low += f * band;
        b[i] = band;
    }
    return b;
}

inline std::vector<int16_t> Quantise(const Buffer& b, double peak = 0.8) {
    double max = 0.0;
    for (double v : b) {
        max = v > max ? v : (-v > max ? -v : max);
    }
    const double gain = max > 0.0 ? peak * 32767.0 / max : 0.0;
    std::vector<int16_t> out(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        double s = std::floor(b[i] * gain + 0.5);
        s = s > 32767.0 ? 32767.0 : (s < -32768.0 ? -32768.0 : s);
        out[i] = int16_t(s);
    }
    return out;
}

// --- the sounds ------------------------------------------------------------------------------------------------

inline Buffer PickUp() {
    Buffer b = Chirp(0.14, 440.0, 900.0, 0.006, 0.07, 0.25);
    Fade(b, 0.0, 0.02);
    return b;
}

inline Buffer Drop() {
    Buffer b = Chirp(0.12, 720.0, 300.0, 0.004, 0.05, 0.2);
    MixAt(b, Ring(0.18, {{110.0, 1.0, 0.05}, {190.0, 0.4, 0.03}}), 0.03, 0.9);
    Fade(b, 0.0, 0.02);
    return b;
}

inline Buffer Click() {
    Buffer b = Ring(0.05, {{1800.0, 0.6, 0.006}, {2900.0, 0.3, 0.004}}, 0.0005);
    MixAt(b, NoiseBurst(0.02, 0.003, 0.6, 11), 0.0, 0.5);
    Fade(b, 0.0, 0.01);
    return b;
}

inline Buffer Pop() {
    Buffer b = Chirp(0.1, 380.0, 1400.0, 0.002, 0.025);
    Fade(b, 0.0, 0.02);
    return b;
}

inline Buffer Switch() {
    Buffer b = Ring(0.1, {{2400.0, 0.5, 0.004}, {1300.0, 0.5, 0.006}}, 0.0005);
    MixAt(b, Ring(0.06, {{1600.0, 0.4, 0.004}, {900.0, 0.5, 0.008}}, 0.0005), 0.03);
    MixAt(b, NoiseBurst(0.02, 0.002, 0.7, 21), 0.0, 0.4);
    Fade(b, 0.0, 0.01);
    return b;
}

// Stick-slip creak: a buzzy tone whose pitch wanders, chopped into grains.
inline Buffer Creak(double seconds, double f0, double spread, uint32_t seed) {
    Rng rng(seed);
    Buffer b(size_t(seconds * kRate));
    double phase = 0.0, grain = 0.0, wander = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        const double u = t / seconds;
        wander += 0.002 * (rng.Noise() - wander);
        const double f = f0 * (1.0 + spread * Sin(2.0 * kPi * 1.3 * t) + 20.0 * wander);
        phase += f / kRate;
        phase -= std::floor(phase);
        grain += 38.0 / kRate;
        grain -= std::floor(grain);
        const double g = Sin(kPi * grain);
        double tone = 0.0;
        for (int h = 1; h <= 9; ++h) {
            tone += Sin(2.0 * kPi * phase * h) / h;
        }
        const double env = Sin(kPi * u);
        b[i] = tone * g * g * g * env;
    }
    return b;
}

inline Buffer WoodKnock(double pitch, uint32_t seed) {
    Buffer b = Ring(0.2, {{pitch, 1.0, 0.04}, {pitch * 2.3, 0.5, 0.025}, {pitch * 4.1, 0.25, 0.015}}, 0.001);
    MixAt(b, NoiseBurst(0.05, 0.01, 0.3, seed), 0.0, 0.6);
    return b;
}

inline Buffer Door() {
    Buffer b = Creak(0.5, 150.0, 0.25, 31);
    for (double& v : b) {
        v *= 0.35;
    }
    MixAt(b, WoodKnock(95.0, 32), 0.48, 1.0);
    Fade(b, 0.01, 0.05);
    return b;
}

inline Buffer CupboardOpen() {
    Buffer b = Creak(0.22, 260.0, 0.3, 41);
    for (double& v : b) {
        v *= 0.4;
    }
    MixAt(b, WoodKnock(330.0, 42), 0.0, 0.6);
    Fade(b, 0.0, 0.04);
    return b;
}

inline Buffer CupboardClose() {
    Buffer b = WoodKnock(160.0, 51);
    MixAt(b, WoodKnock(240.0, 52), 0.035, 0.5);
    Fade(b, 0.0, 0.04);
    return b;
}

inline Buffer Eat() {
    Buffer b = Silence(0.45);
    Rng rng(61);
    for (int bite = 0; bite < 3; ++bite) {
        const double start = 0.15 * bite;
        for (int g = 0; g < 14; ++g) {
            const double at = start + 0.09 * rng.Uniform();
            Buffer grain =
                NoiseBurst(0.012, 0.003 + 0.003 * rng.Uniform(), 0.35 + 0.4 * rng.Uniform(), rng.Next(), 0.9);
            MixAt(b, grain, at, 0.5 + 0.5 * rng.Uniform());
        }
        MixAt(b, Ring(0.06, {{140.0 + 20.0 * bite, 0.5, 0.02}}), start);
    }
    Fade(b, 0.0, 0.03);
    return b;
}

inline Buffer Sizzle() {
    const double seconds = 1.5;
    Buffer b = NoiseBurst(seconds, 1000.0, 0.55, 71, 0.9);
    Rng rng(72);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        b[i] *= 0.25 * (0.8 + 0.2 * Sin(2.0 * kPi * 3.0 * t));
    }
    for (int c = 0; c < 45; ++c) {
        MixAt(b, NoiseBurst(0.01, 0.0015, 0.8, rng.Next(), 0.9), (seconds - 0.02) * rng.Uniform(),
              0.6 + 0.6 * rng.Uniform());
    }
    Fade(b, 0.12, 0.25);
    return b;
}

inline Buffer Whoosh() {
    Buffer b = SweptNoise(
        0.7, [](double u) { return u < 0.5 ? 300.0 + 4400.0 * u : 2500.0 - 3600.0 * (u - 0.5); }, 0.7, 81);
    for (size_t i = 0; i < b.size(); ++i) {
        const double u = double(i) / double(b.size());
        const double env = Sin(kPi * u);
        b[i] *= env * env;
    }
    return b;
}

// Bright mallet-and-bell tone for the jingle.
inline Buffer Bell(double freq, double seconds) {
    return Ring(seconds,
                {{freq, 1.0, 0.45}, {freq * 2.0, 0.35, 0.25}, {freq * 3.0, 0.15, 0.12}, {freq * 4.2, 0.08, 0.06}},
                0.003);
}

inline Buffer Jingle() {
    const double c5 = 523.2511306011972;
    Buffer b = Silence(2.0);
    const double melody[] = {0, 4, 7, 12, 7, 12};
    const double times[] = {0.0, 0.13, 0.26, 0.39, 0.58, 0.72};
    for (int i = 0; i < 6; ++i) {
        MixAt(b, Bell(c5 * Semitones(melody[i]), 0.5), times[i], 0.8);
    }
    for (double s : {0.0, 4.0, 7.0, 12.0}) {
        MixAt(b, Bell(c5 * Semitones(s), 1.15), 0.85, 0.45);
    }
    Rng rng(91);
    const double pentatonic[] = {24, 26, 28, 31, 33, 36};
    for (int i = 0; i < 9; ++i) {
        MixAt(b, Bell(c5 * Semitones(pentatonic[rng.Next() % 6]), 0.25), 0.9 + 0.09 * i, 0.12);
    }
    b.resize(size_t(2.0 * kRate));
    Fade(b, 0.0, 0.3);
    return b;
}

// Piano-like tone: slightly stretched partials on two detuned strings, brighter and faster-dying upper partials,
// a two-stage decay and a soft hammer thump.
inline Buffer PianoNote(double freq, uint32_t seed) {
    const double seconds = 0.8;
    Buffer b(size_t(seconds * kRate), 0.0);
    const double inharm = 0.0004;
    const double base = 0.9 * std::sqrt(261.6255653005986 / freq);
    for (int n = 1; n <= 10; ++n) {
        const double fn = freq * n * std::sqrt(1.0 + inharm * n * n);
        if (fn > 0.42 * kRate) {
            break;
        }
        const double amp = 1.0 / (n * std::sqrt(double(n))) * (n == 2 ? 1.3 : 1.0);
        const double slow = base / (1.0 + 0.6 * (n - 1)), fast = slow * 0.2;
        const double slowStep = Exp(-1.0 / (slow * kRate)), fastStep = Exp(-1.0 / (fast * kRate));
        for (double detune : {-0.0006, 0.0006}) {
            double phase = 0.25 * n, envSlow = 0.35, envFast = 0.65;
            const double f = fn * (1.0 + detune);
            for (size_t i = 0; i < b.size(); ++i) {
                phase += f / kRate;
                phase -= std::floor(phase);
                b[i] += amp * (envSlow + envFast) * Sin(2.0 * kPi * phase);
                envSlow *= slowStep;
                envFast *= fastStep;
            }
        }
    }
    for (size_t i = 0; i < size_t(0.004 * kRate); ++i) {
        b[i] *= double(i) / (0.004 * kRate);
    }
    MixAt(b, NoiseBurst(0.03, 0.006, 0.15, seed), 0.0, 0.25);
    Fade(b, 0.0, 0.08);
    return b;
}

// Vowel formants (Hz) for the voices' chirps; a child's voice scales them up.
struct Vowel {
    double f1, f2, f3;
};
constexpr Vowel kE{530, 1840, 2480}, kI{300, 2300, 3000}, kA{750, 1250, 2500}, kO{500, 900, 2400};

// Additive voice: each harmonic of the glottal pitch is weighted by three formant peaks that glide between vowels,
// after a breathy "h". `pitch` and `vowels` are curves over 0..1 of the sound.
template <typename Pitch, typename Vowels>
Buffer Voice(double seconds, double breath, double formantScale, Pitch pitch, Vowels vowels, uint32_t seed) {
    Buffer b(size_t(seconds * kRate), 0.0);
    std::vector<double> phases(40, 0.0);
    Rng rng(seed);
    double breathLp = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        const double u = t / seconds;
        const double f0 = pitch(u);
        const Vowel v = vowels(u);
        double s = 0.0;
        for (int h = 1; h <= 40; ++h) {
            const double fh = f0 * h;
            if (fh > 4800.0) {
                break;
            }
            double w = 0.0;
            const double fs[3] = {v.f1 * formantScale, v.f2 * formantScale, v.f3 * formantScale};
            const double amps[3] = {1.0, 0.6, 0.25};
            const double widths[3] = {90.0, 130.0, 180.0};
            for (int k = 0; k < 3; ++k) {
                const double d = (fh - fs[k]) / widths[k];
                w += amps[k] / (1.0 + d * d);
            }
            phases[size_t(h - 1)] += fh / kRate;
            phases[size_t(h - 1)] -= std::floor(phases[size_t(h - 1)]);
            s += w * Sin(2.0 * kPi * phases[size_t(h - 1)]) / std::sqrt(double(h));
        }
        const double voiced = u < breath ? u / breath : 1.0;
        breathLp += 0.5 * (rng.Noise() - breathLp);
        const double h = u < breath * 1.5 ? (1.0 - u / (breath * 1.5)) : 0.0;
        const double env = u < 0.15 ? Sin(0.5 * kPi * u / 0.15) : (u > 0.7 ? Sin(0.5 * kPi * (1.0 - u) / 0.3) : 1.0);
        b[i] = env * (voiced * s + 0.5 * h * breathLp);
    }
    Fade(b, 0.005, 0.03);
    return b;
}

inline Vowel Mix(Vowel a, Vowel b, double w) {
    return {a.f1 + (b.f1 - a.f1) * w, a.f2 + (b.f2 - a.f2) * w, a.f3 + (b.f3 - a.f3) * w};
}

// "hey": e gliding to i, the pitch rising then falling.
inline Buffer VoiceHey(double f0, double scale, uint32_t seed) {
    return Voice(
        0.38, 0.12, scale, [f0](double u) { return f0 * (1.0 + 0.3 * Sin(kPi * u) + 0.1 * u); },
        [](double u) { return u < 0.45 ? kE : Mix(kE, kI, (u - 0.45) / 0.55); }, seed);
}

// "ya-ay": i to a and back, the pitch climbing like a cheer.
inline Buffer VoiceYay(double f0, double scale, uint32_t seed) {
    return Voice(
        0.45, 0.02, scale, [f0](double u) { return f0 * (1.0 + 0.45 * u - 0.2 * u * u); },
        [](double u) { return u < 0.2 ? Mix(kI, kA, u / 0.2) : (u < 0.65 ? kA : Mix(kA, kI, (u - 0.65) / 0.35)); },
        seed);
}

// "ooh": an impressed o with a falling-rising pitch.
inline Buffer VoiceOoh(double f0, double scale, uint32_t seed) {
    return Voice(
        0.4, 0.05, scale, [f0](double u) { return f0 * (1.1 - 0.25 * Sin(kPi * u) + 0.15 * u); },
        [](double u) { return Mix(kO, kA, 0.2 * u); }, seed);
}

// Bath bubbles: a handful of quick upward chirps at random pitches.
inline Buffer Bubbles() {
    Buffer b = Silence(0.6);
    Rng rng(301);
    for (int i = 0; i < 7; ++i) {
        const double f = 500.0 + 700.0 * rng.Uniform();
        MixAt(b, Chirp(0.06, f, f * 2.2, 0.002, 0.02), 0.5 * rng.Uniform(), 0.5 + 0.5 * rng.Uniform());
    }
    Fade(b, 0.0, 0.05);
    return b;
}

// Sparkle: a fast falling run of high bell notes (a pentatonic sweep).
inline Buffer Sparkle() {
    const double c6 = 1046.5022612023945;
    Buffer b = Silence(0.7);
    const double steps[] = {16, 14, 12, 9, 7, 4};
    for (int i = 0; i < 6; ++i) {
        MixAt(b, Bell(c6 * Semitones(steps[i]), 0.35), 0.05 * i, 0.6);
    }
    b.resize(size_t(0.7 * kRate));
    Fade(b, 0.0, 0.1);
    return b;
}

// Toy drum: a low membrane thump that drops in pitch, with a short skin noise.
inline Buffer Drum() {
    Buffer b = Chirp(0.35, 150.0, 70.0, 0.002, 0.11);
    MixAt(b, Ring(0.3, {{220.0, 0.35, 0.05}, {331.0, 0.2, 0.03}}, 0.001), 0.0, 0.6);
    MixAt(b, NoiseBurst(0.06, 0.012, 0.4, 401), 0.0, 0.5);
    Fade(b, 0.0, 0.04);
    return b;
}

// Toy trumpet: a brassy rising "ta-daa" of two notes, odd and even harmonics under a vibrato.
inline Buffer Trumpet() {
    const double seconds = 0.75;
    Buffer b(size_t(seconds * kRate), 0.0);
    const double g4 = 392.0, c5 = 523.2511306011972;
    double phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        const double f = (t < 0.22 ? g4 : c5) * (1.0 + 0.008 * Sin(2.0 * kPi * 5.5 * t));
        phase += f / kRate;
        phase -= std::floor(phase);
        double s = 0.0;
        for (int h = 1; h <= 8; ++h) {
            s += Sin(2.0 * kPi * phase * h) / (1.0 + 0.35 * (h - 3) * (h - 3));
        }
        const double local = t < 0.22 ? t : t - 0.22;
        const double env = (local < 0.03 ? local / 0.03 : 1.0) * (t > 0.55 ? (seconds - t) / (seconds - 0.55) : 1.0);
        b[i] = s * env;
    }
    Fade(b, 0.002, 0.03);
    return b;
}

// Maraca: two quick shakes of bright, filtered seed noise.
inline Buffer Maraca() {
    Buffer b = Silence(0.4);
    MixAt(b, NoiseBurst(0.12, 0.035, 0.9, 411, 0.95), 0.0, 1.0);
    MixAt(b, NoiseBurst(0.14, 0.045, 0.9, 412, 0.95), 0.17, 0.8);
    Fade(b, 0.0, 0.03);
    return b;
}

// Guitar: a strummed C major chord, each string a plucked string (damped harmonics), a few ms apart.
inline Buffer Guitar() {
    Buffer b = Silence(1.1);
    const double strings[] = {130.8127826502993, 164.81377845643496, 195.99771799087463, 261.6255653005986,
                              329.6275569128699};
    for (int i = 0; i < 5; ++i) {
        const double f = strings[i];
        MixAt(b, Ring(1.0, {{f, 1.0, 0.45}, {f * 2.0, 0.5, 0.25}, {f * 3.0, 0.3, 0.14}, {f * 4.0, 0.15, 0.08}}, 0.001),
              0.018 * i, 0.7);
    }
    b.resize(size_t(1.1 * kRate));
    Fade(b, 0.0, 0.1);
    return b;
}

// Doorbell: "ding-dong", a high bell note and a lower one.
inline Buffer Doorbell() {
    Buffer b = Silence(1.3);
    MixAt(b, Bell(659.2551138257398, 0.8), 0.0, 1.0);
    MixAt(b, Bell(523.2511306011972, 1.0), 0.35, 1.0);
    b.resize(size_t(1.3 * kRate));
    Fade(b, 0.0, 0.15);
    return b;
}

// A soft music-box loop: a melody of (semitones above `root`, beats) over a slow bass, `beats` beats at `bpm`.
// Notes that ring past the end wrap round to the start, so the loop has no seam. Quiet on purpose: the
// game plays it far under the effects.
struct Note {
    double semitones, beat, length;
};
inline Buffer MusicLoop(double root, double bpm, int beats, const std::vector<Note>& melody,
                        const std::vector<Note>& bass) {
    const double beat = 60.0 / bpm;
    const size_t n = size_t(beats * beat * kRate);
    Buffer b(n + size_t(2.0 * kRate), 0.0);
    for (const Note& m : melody) {
        const double f = root * Semitones(m.semitones);
        MixAt(b, Ring(m.length * beat + 0.6, {{f, 1.0, 0.35}, {f * 2.0, 0.25, 0.18}, {f * 3.0, 0.08, 0.09}}, 0.004),
              m.beat * beat, 0.5);
    }
    for (const Note& m : bass) {
        const double f = root * 0.5 * Semitones(m.semitones);
        MixAt(b, Ring(m.length * beat + 0.4, {{f, 1.0, 0.6}, {f * 2.0, 0.3, 0.3}}, 0.01), m.beat * beat, 0.35);
    }
    for (size_t i = n; i < b.size(); ++i) {
        b[i - n] += b[i];
    }
    b.resize(n);
    return b;
}

inline Buffer MusicHouse() {
    // C major pentatonic, a lullaby-like line over C, A minor, F and G.
    const std::vector<Note> melody = {
        {7, 0, 1},  {9, 1, 1},  {12, 2, 1.5}, {9, 3.5, 0.5}, {7, 4, 1},    {4, 5, 1},      {2, 6, 2},
        {4, 8, 1},  {7, 9, 1},  {9, 10, 1},   {7, 11, 1},    {4, 12, 1},   {2, 13, 1},     {0, 14, 2},
        {7, 16, 1}, {9, 17, 1}, {12, 18, 1},  {14, 19, 1},   {12, 20, 1},  {9, 21, 1},     {7, 22, 2},
        {4, 24, 1}, {2, 25, 1}, {4, 26, 1},   {7, 27, 1},    {2, 28, 1.5}, {4, 29.5, 0.5}, {0, 30, 2}};
    const std::vector<Note> bass = {{0, 0, 4},  {-3, 4, 4},  {-7, 8, 4},  {-5, 12, 4},
                                    {0, 16, 4}, {-3, 20, 4}, {-7, 24, 4}, {-5, 28, 4}};
    return MusicLoop(523.2511306011972, 96.0, 32, melody, bass);
}

inline Buffer MusicRoom() {
    // A brighter skipping tune in G for the rooms behind the doors.
    const std::vector<Note> melody = {{0, 0, 0.5},    {4, 0.5, 0.5}, {7, 1, 1},     {4, 2, 0.5},  {7, 2.5, 0.5},
                                      {9, 3, 1},      {7, 4, 0.5},   {4, 4.5, 0.5}, {2, 5, 1},    {0, 6, 2},
                                      {2, 8, 0.5},    {4, 8.5, 0.5}, {7, 9, 1},     {9, 10, 0.5}, {12, 10.5, 0.5},
                                      {9, 11, 1},     {7, 12, 1},    {4, 13, 1},    {2, 14, 2},   {0, 16, 0.5},
                                      {4, 16.5, 0.5}, {7, 17, 1},    {12, 18, 1},   {9, 19, 1},   {7, 20, 1},
                                      {4, 21, 1},     {2, 22, 2},    {4, 24, 1},    {2, 25, 1},   {0, 26, 2}};
    const std::vector<Note> bass = {{0, 0, 2},   {-5, 2, 2},  {-3, 4, 2},  {-5, 6, 2}, {0, 8, 2},
                                    {-5, 10, 2}, {-7, 12, 2}, {-5, 14, 2}, {0, 16, 2}, {-5, 18, 2},
                                    {-3, 20, 2}, {-5, 22, 2}, {-7, 24, 2}, {-5, 26, 2}};
    return MusicLoop(391.99543598174927, 112.0, 28, melody, bass);
}

inline std::vector<Sound> AllSounds() {
    std::vector<Sound> out;
    auto add = [&out](std::string name, Buffer b) {
        Fade(b, 0.001, 0.0);
        out.push_back({std::move(name), Quantise(b)});
    };
    add("pickup", PickUp());
    add("drop", Drop());
    add("click", Click());
    add("pop", Pop());
    add("switch", Switch());
    add("door", Door());
    add("cupboard_open", CupboardOpen());
    add("cupboard_close", CupboardClose());
    add("eat", Eat());
    add("sizzle", Sizzle());
    add("whoosh", Whoosh());
    add("splash_jingle", Jingle());
    add("bubbles", Bubbles());
    add("sparkle", Sparkle());
    add("drum", Drum());
    add("trumpet", Trumpet());
    add("maraca", Maraca());
    add("guitar", Guitar());
    add("doorbell", Doorbell());
    // The loops get no fade-in, which would be a seam each time round; the scene sets how loud they play.
    out.push_back({"music_house", Quantise(MusicHouse())});
    out.push_back({"music_room", Quantise(MusicRoom())});
    struct Speaker {
        const char* name;
        double pitch, formants;
    };
    const Speaker speakers[] = {
        {"girl", 330.0, 1.18}, {"boy", 290.0, 1.12}, {"mum", 225.0, 1.06}, {"grandpa", 135.0, 0.96}};
    uint32_t seed = 100;
    for (const Speaker& s : speakers) {
        add(std::string("voice_") + s.name + "_hey", VoiceHey(s.pitch, s.formants, ++seed));
        add(std::string("voice_") + s.name + "_yay", VoiceYay(s.pitch, s.formants, ++seed));
        add(std::string("voice_") + s.name + "_ooh", VoiceOoh(s.pitch, s.formants, ++seed));
    }
    const char* names[] = {"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B"};
    for (int k = 0; k <= 24; ++k) {
        const int midi = 60 + k;
        const double freq = 440.0 * Semitones(double(midi - 69));
        add(std::string("piano_") + names[k % 12] + std::to_string(4 + k / 12), PianoNote(freq, 200u + uint32_t(k)));
    }
    return out;
}

inline std::string WavBytes(const std::vector<int16_t>& samples) {
    std::string out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(char((v >> (8 * i)) & 0xff));
        }
    };
    auto u16 = [&out](uint16_t v) {
        out.push_back(char(v & 0xff));
        out.push_back(char(v >> 8));
    };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    for (int16_t s : samples) {
        u16(uint16_t(s));
    }
    return out;
}

// Writes every sound as <dir>/<name>.wav; returns false (with the failing path in `error`) on an I/O failure.
inline bool WriteAll(const std::filesystem::path& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const Sound& s : AllSounds()) {
        const std::filesystem::path path = dir / (s.name + ".wav");
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        const std::string bytes = WavBytes(s.samples);
        f.write(bytes.data(), std::streamsize(bytes.size()));
        if (!f) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

} // namespace synth
