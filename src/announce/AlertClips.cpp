#include "announce/AlertClips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kestrova {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Loud enough to be noticed over a busy desk, well short of full scale so the
// alert never startles or distorts on cheap speakers.
constexpr double kPeak = 0.45;

// A mono signal under construction.
struct Signal {
  int sampleRate;
  std::vector<double> samples;

  Signal(int rate, double seconds) : sampleRate(rate), samples(static_cast<size_t>(std::lround(rate * seconds)), 0.0) {}
};

// Half a cosine from 0 to 1 over `length`: a gentle edge with no corner, so
// neither onset nor release clicks.
double RaisedCosine(double t, double length) {
  if (t <= 0.0) {
    return 0.0;
  }
  if (t >= length) {
    return 1.0;
  }
  return 0.5 - 0.5 * std::cos(std::numbers::pi * t / length);
}

// A struck bell-like note: a soft attack, then an exponential ring-down. The
// octave partial dies away faster than the fundamental, as on a real chime.
void AddChimeNote(Signal& signal, double start, double frequency, double level, double ring) {
  constexpr double kAttack = 0.012;
  const auto first = static_cast<size_t>(std::lround(start * signal.sampleRate));
  for (size_t i = first; i < signal.samples.size(); ++i) {
    const double t = static_cast<double>(i - first) / signal.sampleRate;
    const double onset = RaisedCosine(t, kAttack);
    const double fundamental = std::exp(-t / ring) * std::sin(kTwoPi * frequency * t);
    const double octave = 0.28 * std::exp(-t / (ring * 0.4)) * std::sin(kTwoPi * 2.0 * frequency * t);
    const double twelfth = 0.08 * std::exp(-t / (ring * 0.2)) * std::sin(kTwoPi * 3.0 * frequency * t);
    signal.samples[i] += level * onset * (fundamental + octave + twelfth);
  }
}

// A flat beep with rounded edges; a little third harmonic gives it the edge
// of a buzzer without the harshness of a square wave.
void AddBeep(Signal& signal, double start, double length, double frequency) {
  constexpr double kEdge = 0.008;
  const auto first = static_cast<size_t>(std::lround(start * signal.sampleRate));
  const auto count = static_cast<size_t>(std::lround(length * signal.sampleRate));
  for (size_t n = 0; n < count && first + n < signal.samples.size(); ++n) {
    const double t = static_cast<double>(n) / signal.sampleRate;
    const double envelope = RaisedCosine(t, kEdge) * RaisedCosine(length - t, kEdge);
    const double tone = std::sin(kTwoPi * frequency * t) + 0.25 * std::sin(kTwoPi * 3.0 * frequency * t);
    signal.samples[first + n] += envelope * tone;
  }
}

// The chimes ring on past the clip's end; this brings the tail down to
// nothing instead of cutting it off.
void FadeOut(Signal& signal, double length) {
  const size_t size = signal.samples.size();
  const auto count = std::min(size, static_cast<size_t>(std::lround(length * signal.sampleRate)));
  for (size_t n = 0; n < count; ++n) {
    // n = 0 is the last sample, which lands on exactly zero.
    signal.samples[size - 1 - n] *= RaisedCosine(static_cast<double>(n) / signal.sampleRate, length);
  }
}

void AppendLe16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>(value >> 8));
}

void AppendLe32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xff));
  }
}

// Scales the signal to the common peak and writes it, the same on both
// channels, as a canonical 44-byte-header WAVE file.
std::string ToWav(const Signal& signal) {
  constexpr uint16_t kChannels = 2;
  constexpr uint16_t kBitsPerSample = 16;
  constexpr uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
  double loudest = 0.0;
  for (double sample : signal.samples) {
    loudest = std::max(loudest, std::abs(sample));
  }
  const double gain = loudest > 0.0 ? kPeak / loudest : 0.0;
  const auto dataSize = static_cast<uint32_t>(signal.samples.size() * kBlockAlign);

  std::string wav;
  wav.reserve(44 + dataSize);
  wav += "RIFF";
  AppendLe32(wav, 36 + dataSize);
  wav += "WAVE";
  wav += "fmt ";
  AppendLe32(wav, 16);
  AppendLe16(wav, 1);  // PCM
  AppendLe16(wav, kChannels);
  AppendLe32(wav, static_cast<uint32_t>(signal.sampleRate));
  AppendLe32(wav, static_cast<uint32_t>(signal.sampleRate) * kBlockAlign);
  AppendLe16(wav, kBlockAlign);
  AppendLe16(wav, kBitsPerSample);
  wav += "data";
  AppendLe32(wav, dataSize);
  for (double sample : signal.samples) {
    const auto value = static_cast<int16_t>(std::clamp<long>(std::lround(sample * gain * 32767.0), -32767, 32767));
    for (int channel = 0; channel < kChannels; ++channel) {
      AppendLe16(wav, static_cast<uint16_t>(value));
    }
  }
  return wav;
}

// C5, E5, G5 in quick succession: a bright, friendly "something new" chime.
std::string BuildClipA() {
  Signal signal(22050, 2.3);
  AddChimeNote(signal, 0.00, 523.25, 1.0, 0.55);
  AddChimeNote(signal, 0.22, 659.26, 0.9, 0.55);
  AddChimeNote(signal, 0.44, 783.99, 0.85, 0.65);
  FadeOut(signal, 0.4);
  return ToWav(signal);
}

// A5 falling to D5: a doorbell-like call, lower and slower than A so the two
// are told apart without looking.
std::string BuildClipB() {
  Signal signal(22050, 2.4);
  AddChimeNote(signal, 0.00, 880.00, 0.9, 0.6);
  AddChimeNote(signal, 0.50, 587.33, 1.0, 0.75);
  FadeOut(signal, 0.4);
  return ToWav(signal);
}

// Two quick beeps, high then higher, every half second: insistent without
// being shrill. The clip is four whole periods long so its loop keeps time.
std::string BuildClipC() {
  constexpr double kPeriod = 0.5;
  constexpr double kBeep = 0.11;
  Signal signal(11025, 2.0);
  for (int period = 0; period < 4; ++period) {
    const double start = period * kPeriod;
    AddBeep(signal, start, kBeep, 1046.50);
    AddBeep(signal, start + 0.16, kBeep, 1318.51);
  }
  return ToWav(signal);
}

}  // namespace

std::string AlertClipWav(AlertClip clip) {
  static const std::array<std::string, 3> images = {BuildClipA(), BuildClipB(), BuildClipC()};
  switch (clip) {
    case AlertClip::A:
      return images[0];
    case AlertClip::B:
      return images[1];
    case AlertClip::C:
      return images[2];
  }
  return {};
}

}  // namespace kestrova
