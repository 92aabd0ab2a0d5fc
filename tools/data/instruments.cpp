#include "tools/data/instruments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "tools/data/synth.h"

namespace {

using synth::Decay;
using synth::DrumRate;
using synth::Filter;
using synth::Noise;
using synth::Pi;
using synth::Rise;
using synth::Signal;
using synth::ToneFrames;

constexpr double Peak = 0.95;

int Frames(double seconds, double rate = DrumRate) {
  return static_cast<int>(std::lround(seconds * rate));
}

// Falls from 1 to exactly 0 at `end`, in the shape of exp(-t / timeConstant).
double Settle(double t, double timeConstant, double end) {
  if (t >= end) return 0.0;
  const double floor = std::exp(-end / timeConstant);
  return (std::exp(-t / timeConstant) - floor) / (1 - floor);
}

// Six detuned square waves: the ringing of cymbals and hats.
class Metal {
 public:
  explicit Metal(double scale) {
    constexpr std::array<double, 6> base = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    for (std::size_t i = 0; i < base.size(); ++i) step_[i] = base[i] * scale / DrumRate;
  }
  double Next() {
    double sum = 0;
    for (std::size_t i = 0; i < phase_.size(); ++i) {
      phase_[i] += step_[i];
      phase_[i] -= std::floor(phase_[i]);
      sum += phase_[i] < 0.5 ? 1.0 : -1.0;
    }
    return sum / 6;
  }

 private:
  std::array<double, 6> step_{}, phase_{};
};

s3m::Sample Kick() {
  Signal s(Frames(0.5));
  Noise noise(0x6B1C);
  Filter click(4000, DrumRate);
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / DrumRate;
    phase += 2 * Pi * (46 + 120 * Decay(t, 0.035)) / DrumRate;
    const double body = std::sin(phase) * Decay(t, 0.14);
    const double tick = click.Step(noise.Next()).low * Decay(t, 0.004) * Rise(i, 20);
    s[i] = std::tanh(1.6 * (body + 0.5 * tick));
  }
  synth::FadeEnd(s, Frames(0.02));
  return synth::ToSample("kick", s, Peak, DrumRate);
}

s3m::Sample Snare() {
  Signal s(Frames(0.35));
  Noise noise(0x5A4E);
  Filter band(2600, DrumRate, 0.8);
  Filter air(9000, DrumRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / DrumRate;
    const double tone = 0.55 * std::sin(2 * Pi * 185 * t) * Decay(t, 0.06) +
                        0.3 * std::sin(2 * Pi * 330 * t) * Decay(t, 0.025);
    const double n = noise.Next();
    const double hiss = (band.Step(n).band + 0.35 * air.Step(n).high) * Decay(t, 0.14);
    s[i] = (tone + 0.9 * hiss) * Rise(i, 30);
  }
  synth::FadeEnd(s, Frames(0.03));
  return synth::ToSample("snare", s, Peak, DrumRate);
}

Signal Cymbal(double seconds, double metalScale, double timeConstant, double highPass,
              std::uint32_t seed) {
  Signal s(Frames(seconds));
  Noise noise(seed);
  Metal metal(metalScale);
  Filter high(highPass, DrumRate);
  Filter sheen(highPass * 1.4, DrumRate, 0.6);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / DrumRate;
    const double source = 0.55 * metal.Next() + 0.45 * noise.Next();
    const double bright = high.Step(source).high;
    s[i] = (bright + 0.5 * sheen.Step(bright).band) * Decay(t, timeConstant) * Rise(i, 40);
  }
  synth::FadeEnd(s, std::min(static_cast<int>(s.size()) / 4, Frames(0.25)));
  return s;
}

s3m::Sample ClosedHat() {
  return synth::ToSample("closedhat", Cymbal(0.12, 2.0, 0.022, 7000, 0x4A7C), Peak, DrumRate);
}
s3m::Sample OpenHat() {
  return synth::ToSample("openhat", Cymbal(0.6, 2.0, 0.16, 6500, 0x0FE4), Peak, DrumRate);
}
s3m::Sample Crash() {
  return synth::ToSample("crash", Cymbal(2.8, 1.3, 0.75, 3500, 0xC4A5), Peak, DrumRate);
}

// A crash played backwards: it swells for two seconds into the next downbeat.
s3m::Sample Swell() {
  Signal s = Cymbal(2.0, 1.3, 0.5, 3000, 0x5E11);
  std::reverse(s.begin(), s.end());
  return synth::ToSample("swell", s, Peak, DrumRate);
}

s3m::Sample Boom() {
  Signal s(Frames(1.8));
  Noise noise(0xB00F);
  Filter rumble(180, DrumRate);
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / DrumRate;
    phase += 2 * Pi * (40 + 45 * Decay(t, 0.09)) / DrumRate;
    const double body = std::sin(phase) * Decay(t, 0.55);
    const double dust = rumble.Step(noise.Next()).low * Decay(t, 0.35) * Rise(i, 200);
    s[i] = std::tanh(1.3 * (body + 2.0 * dust));
  }
  synth::FadeEnd(s, Frames(0.3));
  return synth::ToSample("boom", s, Peak, DrumRate);
}

// Two-operator FM with an inharmonic ratio: a glassy bell.
// At half the drum rate, so that its high notes stay within the player's pitch limit.
s3m::Sample Bell() {
  constexpr int rate = DrumRate / 2;
  Signal s(Frames(3.0, rate));
  const double f = synth::MiddleC;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double index = 0.3 + 2.2 * Decay(t, 0.5);
    const double mod = index * std::sin(2 * Pi * 3.5 * f * t);
    const double tone = std::sin(2 * Pi * f * t + mod) * Decay(t, 1.1) +
                        0.25 * std::sin(2 * Pi * 2 * f * t) * Decay(t, 0.35);
    s[i] = tone * Rise(i, 45);
  }
  synth::FadeEnd(s, Frames(0.4, rate));
  return synth::ToSample("bell", s, Peak, rate);
}

// Brightness of a saw partial under a gentle low-pass at harmonic `cutoff`.
double SawPartial(int harmonic, double cutoff) {
  const double x = harmonic / cutoff;
  return 1.0 / harmonic / std::sqrt(1 + x * x * x * x);
}

// A saw with a falling filter, played about two octaves below C-4: the envelope is timed
// for that. Loops one cycle once the filter has settled.
s3m::Sample Bass() {
  const int rate = synth::C2SpdFor(ToneFrames);
  const double played = 4.0;  // frames of the sample pass four times slower two octaves down
  const double settleEnd = 0.45;
  const int loopStart = (Frames(settleEnd / played, rate) / ToneFrames + 1) * ToneFrames;
  const auto sine = synth::SineTable(ToneFrames);
  Signal s(loopStart + ToneFrames);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = played * static_cast<double>(i) / rate;
    const double cutoff = 3.5 + 16 * Settle(t, 0.09, settleEnd);
    const double level = 0.8 + 0.2 * Settle(t, 0.15, settleEnd);
    double v = 0.5 * sine[i % ToneFrames];  // sub weight on the fundamental
    for (int h = 1; h <= 40; ++h) v += SawPartial(h, cutoff) * sine[(h * i) % ToneFrames];
    s[i] = v * level * Rise(static_cast<int>(i), 24);
  }
  return synth::ToLoopedSample("bass", s, Peak, rate, loopStart);
}

// Whole-cycle saws, detuned by one cycle a loop so that they beat slowly and seamlessly.
// `cyclesPerLoop` cycles of C-4 make one loop.
Signal DetunedSaws(int cyclesPerLoop, const std::vector<std::pair<int, double>>& voices,
                   int harmonics, double cutoff, double evenWeight, std::uint32_t seed) {
  const int loop = cyclesPerLoop * ToneFrames;
  Noise noise(seed);
  std::vector<synth::Partial> partials;
  for (const auto& [detune, gain] : voices) {
    for (int h = 1; h <= harmonics; ++h) {
      const double weight = h % 2 == 0 ? evenWeight : 1.0;
      const int phase = static_cast<int>((noise.Next() + 1) * 0.5 * loop);
      partials.push_back(
          {h * (cyclesPerLoop + detune), gain * weight * SawPartial(h, cutoff), phase});
    }
  }
  return synth::AddPartials(synth::SineTable(loop), partials, loop);
}

// The loop faded in over `attack` frames and then played once whole: the looped part
// continues the cycle exactly where it wraps.
s3m::Sample WithAttack(const std::string& name, const Signal& loop, int attack) {
  Signal s(attack + loop.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = loop[i % loop.size()] * Rise(static_cast<int>(i), attack);
  }
  return synth::ToLoopedSample(name, s, Peak, synth::C2SpdFor(ToneFrames),
                               static_cast<std::uint32_t>(attack));
}

s3m::Sample Pad() {
  const Signal loop = DetunedSaws(300, {{-1, 0.8}, {0, 1.0}, {1, 0.8}}, 30, 5.0, 1.0, 0x9AD0);
  return WithAttack("pad", loop, Frames(0.3, synth::C2SpdFor(ToneFrames)));
}

s3m::Sample Lead() {
  const Signal loop = DetunedSaws(256, {{0, 1.0}, {1, 0.7}}, 24, 9.0, 0.45, 0x1EAD);
  return WithAttack("lead", loop, Frames(0.012, synth::C2SpdFor(ToneFrames)));
}

// Karplus-Strong string: a noise burst circulating through an averaging delay line.
s3m::Sample Pluck() {
  const double period = ToneFrames + 0.5;  // the averaging adds half a frame of delay
  const int rate = synth::C2SpdFor(period);
  Signal s(Frames(1.4, rate));
  Noise noise(0x9102);
  Filter soft(6000, rate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i < static_cast<std::size_t>(ToneFrames)) {
      s[i] = soft.Step(noise.Next()).low * Rise(static_cast<int>(i), 16);
    } else {
      const double older = i > static_cast<std::size_t>(ToneFrames) ? s[i - ToneFrames - 1] : 0;
      s[i] = 0.4985 * (s[i - ToneFrames] + older);
    }
  }
  synth::FadeEnd(s, Frames(0.25, rate));
  return synth::ToSample("pluck", s, Peak, rate);
}

}  // namespace

std::optional<s3m::Sample> MakeInstrument(const std::string& name) {
  static const std::map<std::string, std::function<s3m::Sample()>> makers = {
      {"kick", Kick},   {"snare", Snare}, {"closedhat", ClosedHat}, {"openhat", OpenHat},
      {"crash", Crash}, {"swell", Swell}, {"boom", Boom},           {"bell", Bell},
      {"bass", Bass},   {"pad", Pad},     {"lead", Lead},           {"pluck", Pluck},
  };
  const auto it = makers.find(name);
  if (it == makers.end()) return std::nullopt;
  return it->second();
}
