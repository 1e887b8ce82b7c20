#include "tools/assets/tune_samples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

constexpr double kTwoPi = 6.283185307179586;

double noteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// White noise from a fixed-seed linear congruential generator, in [-1, 1).
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

  private:
    std::uint32_t state_;
};

// Scales the wave to the full 8-bit range; loudness is set by the sample volume.
std::vector<std::int8_t> toPcm(const std::vector<double>& wave) {
    double peak = 1e-9;
    for (double x : wave) peak = std::max(peak, std::abs(x));
    std::vector<std::int8_t> pcm(wave.size());
    for (std::size_t i = 0; i < wave.size(); ++i) {
        pcm[i] =
            static_cast<std::int8_t>(std::clamp(std::lround(wave[i] / peak * 126.0), -127L, 127L));
    }
    return pcm;
}

S3mSample oneShot(const char* name, int rate, double seconds, std::uint8_t volume,
                  const std::function<double(double)>& voice) {
    std::vector<double> wave(static_cast<std::size_t>(rate * seconds));
    for (std::size_t n = 0; n < wave.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        // A short fade to silence so the sample never ends on a click.
        const double tail = std::min(1.0, (seconds - t) / 0.01);
        wave[n] = voice(t) * tail;
    }
    S3mSample sample;
    sample.name = name;
    sample.data = toPcm(wave);
    sample.volume = volume;
    sample.middleC = static_cast<std::uint32_t>(rate);
    return sample;
}

// Square waves at unrelated frequencies: the ring of a metal cymbal.
double metal(double t) {
    static constexpr double kPartials[] = {263.0, 400.0, 421.0, 474.0, 587.0, 845.0};
    double sum = 0;
    for (double hz : kPartials) sum += std::sin(kTwoPi * hz * 4.0 * t) >= 0 ? 1.0 : -1.0;
    return sum / 6.0;
}

// A gentle one-pole low-pass: it takes the fizz off the top of the cymbals
// (energy right up to the sample's Nyquist rate that a player only aliases).
class Smoothing {
  public:
    Smoothing(double cutoffHz, int rate) : share_(1 - std::exp(-kTwoPi * cutoffHz / rate)) {}
    double operator()(double x) { return level_ += share_ * (x - level_); }

  private:
    double share_;
    double level_ = 0;
};

// A two-pole filter (the audio cookbook's low-pass, high-pass and band-pass):
// twelve decibels an octave past its corner where one pole gives only six.
class Biquad {
  public:
    enum Kind { kLowPass, kHighPass, kBandPass };
    Biquad(Kind kind, double hz, double q, int rate) {
        const double w = kTwoPi * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        const double a0 = 1 + alpha;
        switch (kind) {
            case kLowPass:
                b_ = {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0};
                break;
            case kHighPass:
                b_ = {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0};
                break;
            case kBandPass:
                b_ = {alpha / a0, 0, -alpha / a0};
                break;
        }
        a_ = {-2 * c / a0, (1 - alpha) / a0};
    }
    double operator()(double x) {
        const double y = b_[0] * x + b_[1] * x1_ + b_[2] * x2_ - a_[0] * y1_ - a_[1] * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

  private:
    std::array<double, 3> b_{};
    std::array<double, 2> a_{};
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Noise and metal with the low end removed by a first difference.
S3mSample cymbal(const char* name, int rate, double seconds, double decay, std::uint8_t volume,
                 std::uint32_t seed, double metalShare) {
    Noise noise(seed);
    Smoothing top(9000, rate), topAgain(9000, rate);
    double previous = 0;
    return oneShot(name, rate, seconds, volume, [&](double t) {
        const double raw = noise.next() * (1.0 - metalShare) + metal(t) * metalShare;
        const double high = raw - previous;
        previous = raw;
        return topAgain(top(high)) * std::exp(-t / decay) * std::min(1.0, t / 0.00025);
    });
}

// A looped band-limited tone built from harmonics. The waveform repeats every
// `loopLength` samples from the first sample on, so any loop of that length
// joins without a seam; before `loopStart` the voice may change over time.
struct HarmonicVoice {
    int rate = 0;
    int loopStart = 0;
    int loopLength = 0;
    // Cycles of each oscillator per loop, and its level.
    std::vector<std::pair<int, double>> oscillators;
    int harmonics = 1;
    // Level of harmonic h of an oscillator at time t (fixed from loopStart on).
    std::function<double(int, double)> harmonicLevel;
    std::function<double(double)> envelope;  // held at its loopStart value
};

S3mSample harmonicSample(const char* name, std::uint8_t volume, const HarmonicVoice& voice) {
    const int length = voice.loopStart + voice.loopLength;
    const double loopTime = static_cast<double>(voice.loopStart) / voice.rate;
    std::vector<double> wave(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n) {
        const double t = std::min(static_cast<double>(n) / voice.rate, loopTime);
        double sum = 0;
        for (const auto& [cycles, level] : voice.oscillators) {
            for (int h = 1; h <= voice.harmonics; ++h) {
                // Exact phase: whole cycles per loop, taken modulo the loop length.
                const std::int64_t step =
                    static_cast<std::int64_t>(h) * cycles * n % voice.loopLength;
                sum += level * voice.harmonicLevel(h, t) *
                       std::sin(kTwoPi * static_cast<double>(step) / voice.loopLength);
            }
        }
        wave[static_cast<std::size_t>(n)] = sum * voice.envelope(t);
    }
    S3mSample sample;
    sample.name = name;
    sample.data = toPcm(wave);
    sample.looped = true;
    sample.loopStart = static_cast<std::uint32_t>(voice.loopStart);
    sample.loopEnd = static_cast<std::uint32_t>(length);
    sample.volume = volume;
    return sample;
}

// Rate for a sample whose fundamental takes exactly `period` samples.
int rateFor(int midi, int period) {
    return static_cast<int>(std::lround(noteHz(midi) * period));
}

}  // namespace

// The drums are made at the rate they are played at: C-4 on every drum.

// A kick that thumps: the head's pitch falls from a knock to about 58 Hz and
// the body rings on, 30 dB down after about 275 ms.
S3mSample makeKick() {
    double phase = 0;
    constexpr int kRate = 22050;
    Noise noise(7);
    return oneShot("kick", kRate, 0.34, 64, [&](double t) {
        const double hz = 58.0 + 60.0 * std::exp(-t / 0.04) + 200.0 * std::exp(-t / 0.01);
        phase += kTwoPi * hz / kRate;
        const double body = std::sin(phase) * std::exp(-t / 0.065) * std::min(1.0, t / 0.0005);
        const double click = noise.next() * 0.35 * std::exp(-t / 0.001);
        return std::tanh(2.2 * (body + click));
    });
}

// A drum head and its wires: a tone near 200 Hz that drops in pitch as the
// head settles, a crack of noise around 2.5 kHz and the wires' rattle, kept
// below 7 kHz so that little of the snare lies above 10 kHz.
S3mSample makeSnare() {
    constexpr int kRate = 44100;
    Noise noise(12345);
    Biquad crackBand(Biquad::kBandPass, 2500, 0.9, kRate);
    Biquad wiresFloor(Biquad::kHighPass, 1200, 0.7, kRate);
    Biquad wiresTop(Biquad::kLowPass, 7000, 0.7, kRate);
    Biquad top(Biquad::kLowPass, 9000, 0.7, kRate);
    double phase = 0;
    return oneShot("snare", kRate, 0.32, 64, [&](double t) {
        phase += kTwoPi * (195.0 + 90.0 * std::exp(-t / 0.012)) / kRate;
        const double body =
            (0.8 * std::sin(phase) + 0.35 * std::sin(1.78 * phase)) * std::exp(-t / 0.06);
        const double raw = noise.next();
        const double crack = 3.0 * crackBand(raw) * std::exp(-t / 0.015);
        const double wires = 1.6 * wiresTop(wiresFloor(raw));
        const double rattle = wires * (0.7 * std::exp(-t / 0.03) + 0.3 * std::exp(-t / 0.12));
        return top(std::tanh(2.4 * (0.6 * body + crack + 0.8 * rattle))) *
               std::min(1.0, t / 0.00025);
    });
}

S3mSample makeClosedHat() {
    return cymbal("closed hat", 44100, 0.035, 0.009, 48, 99, 0.4);
}
S3mSample makeOpenHat() {
    return cymbal("open hat", 44100, 0.15, 0.05, 44, 4242, 0.4);
}
// A crash: a bright burst over a wash that rings on for about a second and a
// half before it is 30 dB down.
S3mSample makeCrash() {
    constexpr int kRate = 32000;
    Noise noise(2024);
    Smoothing top(9000, kRate);
    double previous = 0;
    return oneShot("crash", kRate, 1.9, 64, [&](double t) {
        const double raw = noise.next() * 0.7 + metal(t) * 0.3;
        const double high = raw - previous;
        previous = raw;
        const double ring = 0.55 * std::exp(-t / 0.07) + 0.45 * std::exp(-t / 0.48);
        return top(std::tanh(3.0 * high * ring)) * std::min(1.0, t / 0.0005);
    });
}

S3mSample makeBass() {
    // A saw with a sub sine, through a low-pass that closes after the pluck.
    constexpr int kPeriod = 256;
    HarmonicVoice voice;
    voice.rate = rateFor(kBassMiddleC, kPeriod);
    voice.loopStart = 16 * kPeriod;
    voice.loopLength = 4 * kPeriod;
    voice.oscillators = {{4, 1.0}};
    voice.harmonics = kPeriod / 2 - 1;
    const double fundamental = static_cast<double>(voice.rate) / kPeriod;
    voice.harmonicLevel = [fundamental](int h, double t) {
        const double cutoff = 260.0 + 1900.0 * std::exp(-t / 0.06);
        const double ratio = h * fundamental / cutoff;
        return (1.0 / h) / std::sqrt(1.0 + ratio * ratio * ratio * ratio) + (h == 1 ? 0.6 : 0.0);
    };
    voice.envelope = [](double t) {
        return std::min(1.0, t / 0.003) * (0.7 + 0.3 * std::exp(-t / 0.08));
    };
    S3mSample sample = harmonicSample("bass", 56, voice);
    sample.middleC = static_cast<std::uint32_t>(voice.rate);
    return sample;
}

S3mSample makeLead() {
    // Two saw-square oscillators 7 cents apart; their slow beating is the loop.
    constexpr int kPeriod = 42;
    constexpr int kCycles = 256;
    HarmonicVoice voice;
    voice.rate = rateFor(kLeadMiddleC, kPeriod);
    voice.loopStart = 2048;
    voice.loopLength = kCycles * kPeriod;
    voice.oscillators = {{kCycles, 1.0}, {kCycles + 1, 0.6}};
    voice.harmonics = kPeriod / 2 - 1;
    const double fundamental = static_cast<double>(voice.rate) / kPeriod;
    voice.harmonicLevel = [fundamental](int h, double t) {
        const double cutoff = 4500.0 + 5000.0 * std::exp(-t / 0.05);
        const double ratio = h * fundamental / cutoff;
        return (h % 2 == 1 ? 1.0 : 0.45) / h / (1.0 + ratio * ratio);
    };
    voice.envelope = [](double t) {
        return std::min(1.0, t / 0.004) * (0.8 + 0.2 * std::exp(-t / 0.06));
    };
    S3mSample sample = harmonicSample("lead", 44, voice);
    sample.middleC = static_cast<std::uint32_t>(voice.rate);
    return sample;
}

S3mSample makePad() {
    // Three soft saws spread a few cents apart, rising slowly.
    constexpr int kPeriod = 64;
    constexpr int kCycles = 128;
    HarmonicVoice voice;
    voice.rate = rateFor(kPadMiddleC, kPeriod);
    voice.loopStart = kPadLoopStart;
    voice.loopLength = kCycles * kPeriod;
    voice.oscillators = {{kCycles, 1.0}, {kCycles - 1, 0.8}, {kCycles + 1, 0.8}};
    voice.harmonics = kPeriod / 2 - 1;
    const double fundamental = static_cast<double>(voice.rate) / kPeriod;
    voice.harmonicLevel = [fundamental](int h, double) {
        const double ratio = h * fundamental / 900.0;
        return (1.0 / h) / (1.0 + ratio * ratio);
    };
    const double attack = static_cast<double>(kPadLoopStart) / voice.rate;
    voice.envelope = [attack](double t) {
        const double rise = std::sin(0.5 * M_PI * std::min(1.0, t / attack));
        return rise * rise;
    };
    S3mSample sample = harmonicSample("pad", 40, voice);
    sample.middleC = static_cast<std::uint32_t>(voice.rate);
    return sample;
}

S3mSample makeBell() {
    // Harmonic partials that die away faster the higher they are, and a brief tine.
    // The fundamental rings for seconds, so a bell held for a bar at E6 (the
    // sample played 2.5 times as fast) still sounds to its end.
    const double fundamental = noteHz(kBellMiddleC);
    struct Partial {
        double ratio, level, decay;
    };
    static constexpr Partial kPartials[] = {{1, 1.0, 1.6},   {2, 0.45, 0.6},  {3, 0.22, 0.25},
                                            {4, 0.12, 0.12}, {5, 0.06, 0.06}, {7, 0.1, 0.015}};
    return oneShot("bell", rateFor(kBellMiddleC, 21), 4.6, 44, [fundamental](double t) {
        double sum = 0;
        for (const Partial& p : kPartials) {
            sum += p.level * std::exp(-t / p.decay) * std::sin(kTwoPi * p.ratio * fundamental * t);
        }
        return sum * std::min(1.0, t / 0.001);
    });
}
