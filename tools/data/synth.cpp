/*
 * Provides the DSP steps the instruments are built from: a state variable filter stepped one frame
 * at a time, envelope curves, additive tones summed from a shared sine table, and the conversion
 * of a finished signal into a 16-bit tracker sample. A Filter keeps its two states between Step
 * calls, so one instance must process one signal, in order. ToSample scales the signal to the
 * requested peak before rounding it. ToLoopedSample builds on ToSample and loops from a given
 * frame to the signal's end.
 */
#include "tools/data/synth.h"

#include <algorithm>
#include <cmath>

namespace synth {

// The playback rate at which a tone with one cycle every framesPerCycle frames sounds at middle C.
// For 128 frames, 128 × 261.6255653 rounds to 33488.
int C2SpdFor(double framesPerCycle) {
  return static_cast<int>(std::lround(framesPerCycle * MiddleC));
}

Filter::Filter(double cutoff, double rate, double resonance)
    : g_(std::tan(Pi * cutoff / rate)), k_(1.0 / resonance) {}

Filter::Out Filter::Step(double in) {
  const double high = (in - (k_ + g_) * s1_ - s2_) / (1 + g_ * (g_ + k_));
  const double band = g_ * high + s1_;
  s1_ = g_ * high + band;
  const double low = g_ * band + s2_;
  s2_ = g_ * band + low;
  return {low, band, high};
}

double Decay(double seconds, double timeConstant) {
  return std::exp(-seconds / timeConstant);
}

double Rise(int frame, int frames) {
  if (frame >= frames) return 1.0;
  return 0.5 - 0.5 * std::cos(Pi * frame / frames);
}

std::vector<double> SineTable(int size) {
  std::vector<double> table(size);
  for (int i = 0; i < size; ++i) table[i] = std::sin(2 * Pi * i / size);
  return table;
}

Signal AddPartials(const std::vector<double>& sine, const std::vector<Partial>& partials,
                   int frames) {
  const long long size = static_cast<long long>(sine.size());
  Signal out(frames, 0.0);
  for (const Partial& p : partials) {
    for (int i = 0; i < frames; ++i) {
      // A partial steps `cycles` table entries per frame. After `size` frames every partial is
      // back where it began, so the sum loops without a seam. The product is computed in long long
      // so it cannot overflow int.
      out[i] += p.amplitude * sine[(static_cast<long long>(p.cycles) * i + p.phase) % size];
    }
  }
  return out;
}

void FadeEnd(Signal& s, int frames) {
  const int n = static_cast<int>(s.size());
  // Multiplies the last `frames` frames by a falling raised cosine, from 1 down towards 0. If the
  // signal is shorter than `frames`, the fade starts at the first frame, part way down the curve.
  for (int i = std::max(0, n - frames); i < n; ++i) s[i] *= 1.0 - Rise(i - (n - frames), frames);
}

namespace {
std::vector<std::int16_t> Quantise(const Signal& s, double peak) {
  double top = 0;
  for (double v : s) top = std::max(top, std::abs(v));
  // A silent signal gets a scale of 0, and so all-zero samples, instead of a division by zero.
  const double scale = top > 0 ? peak * 32767.0 / top : 0;
  std::vector<std::int16_t> out(s.size());
  std::transform(s.begin(), s.end(), out.begin(),
                 [scale](double v) { return static_cast<std::int16_t>(std::lround(v * scale)); });
  return out;
}
}  // namespace

s3m::Sample ToSample(const std::string& name, const Signal& s, double peak, int c2spd) {
  return {.name = name,
          .data = Quantise(s, peak),
          .sixteenBit = true,
          .c2spd = static_cast<std::uint32_t>(c2spd)};
}

s3m::Sample ToLoopedSample(const std::string& name, const Signal& s, double peak, int c2spd,
                           std::uint32_t loopStart) {
  s3m::Sample sample = ToSample(name, s, peak, c2spd);
  sample.loop = true;
  sample.loopStart = loopStart;
  sample.loopEnd = static_cast<std::uint32_t>(s.size());
  return sample;
}

}  // namespace synth
