#pragma once
// Plain DSP for the soundtrack's instruments: seeded noise, filters, envelopes,
// additive tones built from whole cycles, and the conversion into tracker samples.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/data/noise.h"
#include "tools/s3m/s3m_writer.h"

namespace synth {

using Signal = std::vector<double>;

inline constexpr double Pi = 3.14159265358979323846;
inline constexpr int DrumRate = 44100;
// Tones are built with one cycle of C-4 every ToneFrames frames; ToneC2Spd plays them in tune.
inline constexpr int ToneFrames = 128;
inline constexpr double MiddleC = 261.6255653;
int C2SpdFor(double framesPerCycle);

// White noise from the data tools' fixed-seed generator: the same on every build.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : random_(seed) {}
  double Next() { return 2 * random_.Unit() - 1; }  // uniform in [-1, 1)

 private:
  FixedRandom random_;
};

// Topology-preserving state variable filter.
class Filter {
 public:
  Filter(double cutoff, double rate, double resonance = 0.7);
  struct Out {
    double low, band, high;
  };
  Out Step(double in);

 private:
  double g_, k_, s1_ = 0, s2_ = 0;
};

double Decay(double seconds, double timeConstant);  // exp(-seconds / timeConstant)
// 0 to 1 over `frames` frames, in a raised-cosine curve.
double Rise(int frame, int frames);

// A sine table of one loop: entry i is sin(2 pi i / size).
std::vector<double> SineTable(int size);

struct Partial {
  int cycles;  // whole cycles within the loop
  double amplitude;
  int phase;  // offset into the loop, in frames
};
// The sum of the partials over `frames` frames; periodic with the loop's length.
Signal AddPartials(const std::vector<double>& sine, const std::vector<Partial>& partials,
                   int frames);

void FadeEnd(Signal& s, int frames);
// Scales the signal to the given peak (of 1 = full scale) and converts it.
s3m::Sample ToSample(const std::string& name, const Signal& s, double peak, int c2spd);
// The same with a loop over [loopStart, end of signal).
s3m::Sample ToLoopedSample(const std::string& name, const Signal& s, double peak, int c2spd,
                           std::uint32_t loopStart);

}  // namespace synth
