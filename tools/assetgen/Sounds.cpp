/*
 * Turns a manifest entry into 16-bit samples, writes samples out as a WAV file and runs an
 * external encoder on such a file. synthesise allocates a buffer of doubles whose size fixes the
 * sound's length, and tune or effect picks a generator by the entry's style to fill it. The
 * generators need not agree on loudness, because synthesise scales the finished buffer to one peak
 * level. encodeMp3 works from a path, not from samples, so the WAV has to be on disk before it is
 * called.
 */
#include "tools/assetgen/Sounds.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>

#include "tools/assetgen/Wav.h"

// POSIX leaves this declaration to the program; it must stay outside the namespace to name the C
// library's variable.
extern char** environ;

namespace assetgen {
namespace {

constexpr double kTau = 2 * std::numbers::pi;

// A fade of a few milliseconds at both ends so every sound starts and ends at zero.
void edges(std::vector<double>& s) {
    // 44100 / 200 gives 220 samples, about 5 ms. The cap at half the buffer keeps the two fades
    // from overlapping, and with 0 or 1 samples n is 0 and nothing is touched.
    const size_t n = std::min<size_t>(s.size() / 2, kSampleRate / 200);
    for (size_t i = 0; i < n; ++i) {
        double k = double(i) / double(n);
        s[i] *= k;
        s[s.size() - 1 - i] *= k;
    }
}

double decay(double t, double length, double speed) {
    return std::exp(-speed * t / length);
}

// Deterministic noise for bursts, snips and rushing water.
struct Noise {
    // Each generator call makes its own Noise, so the same entry gives the same samples on every
    // run.
    uint32_t state = 22222;
    double next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 2^24 - 1, divided by 2^23 and shifted down by 1, land in [-1, 1).
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

void sweep(std::vector<double>& s, double f0, double f1, double speed) {
    double phase = 0, len = double(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / len;
        // Phase is summed sample by sample because the frequency changes; computing sin(kTau * f *
        // time) with a moving f would give the wrong pitch.
        phase += kTau * (f0 + (f1 - f0) * t) / kSampleRate;
        s[i] = std::sin(phase) * decay(t, 1, speed);
    }
}

void wobble(std::vector<double>& s, double f, double drift) {
    double phase = 0, len = double(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / len;
        // t * len / kSampleRate is time in seconds, so the vibrato runs at 7 Hz and swings 6%
        // either way whatever the sound's length. A drift of 0.4 ends 40% above f.
        double freq = f * (1 + drift * t) * (1 + 0.06 * std::sin(kTau * 7 * t * len / kSampleRate));
        phase += kTau * freq / kSampleRate;
        s[i] = (std::sin(phase) + 0.3 * std::sin(2 * phase)) * std::sin(std::numbers::pi * t);
    }
}

void noisy(std::vector<double>& s, double f, double speed, double toneMix) {
    Noise noise;
    double low = 0, a = std::min(1.0, kTau * f / kSampleRate), len = double(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / len;
        // One-pole low-pass filter: low moves a fraction a towards each new noise value, so a
        // higher f lets more treble through. At a = 1, its cap, the noise passes unfiltered.
        low += a * (noise.next() - low);
        double tone = std::sin(kTau * f * double(i) / kSampleRate);
        s[i] = (low * 2 * (1 - toneMix) + tone * toneMix) * decay(t, 1, speed);
    }
}

// Whole cycles of `f` over `n` samples, so a loop of them joins without a click.
double wholeCycles(double f, size_t n) {
    // With f = 100 and n = 1000, 2.27 cycles round to 2 and the result is 88.2 Hz. The minimum of
    // one cycle keeps a low pitch over a short span from rounding to 0 Hz.
    double cycles = std::max(1.0, std::round(f * double(n) / kSampleRate));
    return cycles * kSampleRate / double(n);
}

void loopPulse(std::vector<double>& s, double f, bool buzz) {
    Noise noise;
    double freq = wholeCycles(f, s.size()), low = 0;
    double a = std::min(1.0, kTau * f / kSampleRate);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / double(s.size());
        double pulse = 0.5 - 0.5 * std::cos(kTau * 4 * t);  // four swells, zero at both ends
        double v;
        if (buzz) {
            // Position within the current cycle, 0 to 1; the first half is the high side of the
            // square wave.
            double ph = std::fmod(freq * double(i) / kSampleRate, 1.0);
            v = (ph < 0.5 ? 0.6 : -0.6) + 0.2 * noise.next();
        } else {
            low += a * (noise.next() - low);
            v = low * 2.5;
        }
        // The final factor pulse brings the gain to zero between swells, which hides the seam of
        // the loop even though the noise itself does not repeat there.
        s[i] = v * (0.3 + 0.7 * pulse) * pulse;
    }
}

void notes(std::vector<double>& s, double base, const std::vector<int>& steps) {
    // Integer division: samples left over after the last note keep the zeros they came with.
    size_t each = s.size() / steps.size();
    for (size_t k = 0; k < steps.size(); ++k) {
        // Twelve steps double the frequency, so step 12 on a base of 440 gives 880 before rounding
        // to whole cycles.
        double f = wholeCycles(base * std::pow(2.0, steps[k] / 12.0), each);
        for (size_t i = 0; i < each; ++i) {
            double t = double(i) / double(each);
            double env = std::min(1.0, t * 16) * (1 - t);
            s[k * each + i] = std::sin(kTau * f * double(i) / kSampleRate) * env;
        }
    }
}

// Background tunes: semitones above the base pitch, one per beat; -99 is a rest.
struct Tune {
    const char* name;
    std::array<int, 16> melody;
    std::array<int, 4> bass;
};
constexpr std::array<Tune, 5> kTunes{{
    {"tune-a", {0, 4, 7, 4, 5, 9, 12, 9, 7, 4, 0, 4, 2, 5, 7, -99}, {0, 5, 0, 7}},
    {"tune-b", {7, 9, 12, 9, 7, 4, 5, 7, 9, 7, 5, 4, 2, 4, 0, -99}, {0, 9, 5, 7}},
    {"tune-c", {0, 0, 3, 0, 5, 3, 0, -99, 0, 0, 3, 0, 7, 5, 3, -99}, {0, 0, 5, 7}},
    {"tune-d", {0, 7, 12, 7, 2, 9, 14, 9, 4, 11, 16, 11, 5, 12, 17, -99}, {0, 2, 4, 5}},
    {"tune-e", {12, 7, 4, 7, 12, 16, 14, 12, 11, 7, 4, 7, 11, 14, 12, -99}, {0, 7, 5, 7}},
}};

// One voice: every note holds whole cycles and dies away to zero before the next, so the
// tune starts and ends at zero and loops cleanly.
void voice(std::vector<double>& s, double base, const int* steps, size_t count, double level) {
    size_t each = s.size() / count;
    for (size_t k = 0; k < count; ++k) {
        if (steps[k] == -99) continue;
        double f = wholeCycles(base * std::pow(2.0, steps[k] / 12.0), each);
        for (size_t i = 0; i < each; ++i) {
            double t = double(i) / double(each);
            double env = std::min(1.0, t * 20) * std::pow(1 - t, 1.5);
            double ph = kTau * f * double(i) / kSampleRate;
            // Adds to the buffer instead of overwriting it, so several voices can be mixed; the
            // buffer must start zeroed.
            s[k * each + i] += level * env * (std::sin(ph) + 0.25 * std::sin(2 * ph));
        }
    }
}

bool tune(const Entry& e, std::vector<double>& s) {
    for (const Tune& t : kTunes) {
        if (e.style != t.name) continue;
        voice(s, e.hertz, t.melody.data(), t.melody.size(), 0.5);
        // The bass plays an octave below the base pitch, and its 4 notes share the length of 16
        // melody steps, so each lasts four beats.
        voice(s, e.hertz / 2, t.bass.data(), t.bass.size(), 0.35);
        return true;
    }
    return false;
}

// Picks the generator by style and derives its settings from the entry's pitch: "pop" at 400 Hz
// sweeps from 200 to 1000. An unknown style returns false with the buffer untouched.
bool effect(const Entry& e, std::vector<double>& s) {
    const double f = e.hertz;
    const std::string& k = e.style;
    if (k == "click")
        sweep(s, f, f * 0.9, 9);
    else if (k == "sweep-up")
        sweep(s, f, f * 2, 3);
    else if (k == "sweep-down")
        sweep(s, f, f / 2, 2.5);
    else if (k == "pop")
        sweep(s, f * 0.5, f * 2.5, 6);
    else if (k == "drip")
        sweep(s, f * 1.6, f * 0.6, 5);
    else if (k == "wobble-up")
        wobble(s, f, 0.4);
    else if (k == "wobble-down")
        wobble(s, f, -0.35);
    else if (k == "burst")
        noisy(s, f * 8, 5, 0.2);
    else if (k == "squish")
        noisy(s, f * 4, 8, 0.5);
    else if (k == "snip")
        noisy(s, f, 14, 0.1);
    else if (k == "growl")
        wobble(s, f, -0.2), noisy(s, f * 3, 0.5, 0.9);
    else if (k == "hum")
        sweep(s, f, f, 0.3);
    else if (k == "loop-noise")
        loopPulse(s, f, false);
    else if (k == "loop-buzz")
        loopPulse(s, f, true);
    else if (k == "sparkle")
        notes(s, f, {0, 4, 7, 12, 16});
    else if (k == "two-tone")
        notes(s, f, {0, 7});
    else if (k == "fanfare")
        notes(s, f, {0, 4, 7, 12});
    else
        return false;
    return true;
}

}  // namespace

bool synthesise(const Entry& e, std::vector<int16_t>& samples, std::string& error) {
    size_t n = size_t(std::lround(e.seconds * kSampleRate));
    // One second is 44100 samples, cut to 44096: 2756 per melody step and 11024 per bass note,
    // exactly four steps, so the voices stay aligned.
    if (e.kind == Kind::Music) n -= n % 16;  // a whole number of beats
    std::vector<double> s(n, 0.0);
    bool known = e.kind == Kind::Music ? tune(e, s) : effect(e, s);
    if (!known) {
        error = "line " + std::to_string(e.line) + ": unknown sound look '" + e.style + "'";
        return false;
    }
    // Loops and music already shape their own ends to zero.
    if (e.kind != Kind::Music && e.style.rfind("loop-", 0) != 0) edges(s);
    // The tiny starting value avoids dividing by zero when the buffer is silent.
    double peak = 1e-9;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    samples.resize(n);
    for (size_t i = 0; i < n; ++i)
        samples[i] = static_cast<int16_t>(std::lround(s[i] / peak * 0.7 * 32767));
    // front() and back() need a non-empty vector, hence the check.
    if (!samples.empty()) samples.front() = samples.back() = 0;
    return true;
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples, std::string& error) {
    // Binary mode keeps the bytes from being altered by newline translation, and trunc replaces an
    // existing file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = path + ": cannot be written";
        return false;
    }
    const std::string bytes = wavBytes(samples, kSampleRate);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) error = path + ": write failed";
    return bool(out);
}

bool encodeMp3(const std::string& lame, const std::string& wavPath, const std::string& mp3Path,
               std::string& error) {
    // -t: no Xing/LAME info frame; no tag options, so no ID3 tag either.
    std::vector<std::string> args{lame, "--quiet",        "-t",    "-m",   "m", "-b",
                                  "64", "--noreplaygain", wavPath, mp3Path};
    std::vector<char*> argv;
    // argv holds pointers into the strings of args, so args must not be changed or destroyed
    // before the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns an error number directly instead of setting errno. A name without a slash is looked
    // up in PATH.
    if (posix_spawnp(&pid, lame.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        error = "cannot run " + lame + " to encode " + mp3Path;
        return false;
    }
    int status = 0;
    // Blocks until the encoder ends; death by a signal counts as failure just as a non-zero exit
    // code does.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = lame + " failed on " + mp3Path;
        return false;
    }
    return true;
}

}  // namespace assetgen
