// The alert clips are whole WAVE files the sound device can take as they
// are: the header tells the truth about the samples, and no clip clicks at
// its edges or plays silence.
#include "announce/AlertClips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

namespace kestrova {
namespace {

uint32_t Le(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  }
  return value;
}

int16_t SampleAt(const std::string& bytes, size_t at) { return static_cast<int16_t>(Le(bytes, at, 2)); }

struct Expected {
  AlertClip clip;
  uint32_t sampleRate;
  double seconds;
};

void PrintTo(const Expected& expected, std::ostream* out) {
  *out << expected.sampleRate << " Hz, " << expected.seconds << " s";
}

class AlertClipsTest : public ::testing::TestWithParam<Expected> {};

TEST_P(AlertClipsTest, IsATruthfulQuietEdgedStereoWave) {
  const Expected expected = GetParam();
  const std::string wav = AlertClipWav(expected.clip);
  ASSERT_GE(wav.size(), 44u);

  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 4), "WAVE");
  EXPECT_EQ(wav.substr(12, 4), "fmt ");
  EXPECT_EQ(Le(wav, 16, 4), 16u);
  EXPECT_EQ(Le(wav, 20, 2), 1u) << "PCM";
  EXPECT_EQ(Le(wav, 22, 2), 2u) << "channels";
  EXPECT_EQ(Le(wav, 24, 4), expected.sampleRate);
  EXPECT_EQ(Le(wav, 28, 4), expected.sampleRate * 4) << "byte rate";
  EXPECT_EQ(Le(wav, 32, 2), 4u) << "block align";
  EXPECT_EQ(Le(wav, 34, 2), 16u) << "bits per sample";
  EXPECT_EQ(wav.substr(36, 4), "data");
  const uint32_t dataSize = Le(wav, 40, 4);
  ASSERT_EQ(dataSize, wav.size() - 44);
  ASSERT_EQ(dataSize % 4, 0u);
  EXPECT_NEAR(static_cast<double>(dataSize) / (expected.sampleRate * 4), expected.seconds, 0.15);

  // Both ends near silence, or starting, stopping and looping would click.
  constexpr int kSilent = 64;
  const size_t last = wav.size() - 4;
  for (size_t at : {size_t{44}, size_t{46}, last, last + 2}) {
    EXPECT_LE(std::abs(SampleAt(wav, at)), kSilent) << "sample at byte " << at;
  }

  // Loud enough to hear: a sustained level, not one stray peak.
  double energy = 0;
  int loudest = 0;
  for (size_t at = 44; at < wav.size(); at += 2) {
    const int sample = SampleAt(wav, at);
    energy += static_cast<double>(sample) * sample;
    loudest = std::max(loudest, std::abs(sample));
  }
  const double rms = std::sqrt(energy / (dataSize / 2));
  EXPECT_GT(loudest, 8000);
  EXPECT_GT(rms, 1000);
}

INSTANTIATE_TEST_SUITE_P(EveryClip, AlertClipsTest,
                         ::testing::Values(Expected{AlertClip::A, 22050, 2.3}, Expected{AlertClip::B, 22050, 2.4},
                                           Expected{AlertClip::C, 11025, 2.0}),
                         [](const auto& info) { return std::string(1, static_cast<char>('A' + info.index)); });

}  // namespace
}  // namespace kestrova
