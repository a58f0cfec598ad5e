// A keysounded chart's sound: samples the test writes (WAV, FLAC, OGG, at three rates) mixed at
// their notes' times to the millisecond, a sample cut by the next note on it, fifty loud samples
// at once limited, and samples that are missing, broken or outside the chart's folder named while
// the rest are mixed.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "charting/keysound_mix.h"
#include "tests/audio_writer.h"

namespace fs = std::filesystem;

namespace {

// seconds of a sound at rate: shape(t) from its first sample.
std::vector<float> SoundOf(double seconds, int rate, const std::function<float(double)>& shape) {
  std::vector<float> samples(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = shape(double(i) / rate);
  return samples;
}
// A click that starts at full strength: 5 ms of a decaying 1 kHz square.
float Click(double t) { return t < 0.005 ? (std::fmod(t * 1000, 1) < 0.5 ? 0.8f : -0.8f) * float(1 - t / 0.01) : 0.f; }
float Tone(double t) { return float(0.3 * std::sin(2 * M_PI * 440 * t)); }

// Each test works in a temporary folder of its own: the samples go into its chart folder, while
// the mix is written one level up. A listing of the top folder therefore shows whatever a mix
// leaves behind, without the samples in between.
class KeysoundMixTest : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time out of each other's folders.
  KeysoundMixTest() : Dir(fs::temp_directory_path() / ("korundel-keysounds-" + std::to_string(getpid()))) {
    fs::create_directories(Dir / "chart");
  }
  ~KeysoundMixTest() override { fs::remove_all(Dir); }

  // A failed write ends only this helper, not the test that called it, because ASSERT_TRUE returns
  // from the function it stands in.
  void Sample(const std::string& name, const std::vector<float>& samples, int rate = Rate,
              int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
    ASSERT_TRUE(WriteSound((Dir / "chart" / name).string(), samples, format, rate)) << name;
  }

  // Error and Report are cleared first, so a test that mixes twice judges each mix by itself.
  // Every call also checks that an error text is given exactly when the mix fails.
  bool Mix(const SourceChart& chart, const std::atomic<bool>* stop = nullptr) {
    Error.clear();
    Report.clear();
    const bool mixed = MixKeysounds(chart, (Dir / "chart").string(), Out(), stop, Error, &Report);
    EXPECT_EQ(mixed, Error.empty()) << Error;
    return mixed;
  }
  std::string Out() const { return (Dir / "song.flac").string(); }
  // Directory order is unspecified, so the paths are sorted before they are compared with a fixed
  // list. Hidden files are listed too, but not what lies inside the chart folder.
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files(fs::directory_iterator(Dir), {});
    std::sort(files.begin(), files.end());
    return files;
  }

  // The mix's left channel (both are alike for mono samples).
  std::vector<float> Left() {
    // libsndfile wants the info zeroed before it opens a file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(Out().c_str(), SFM_READ, &info);
    EXPECT_NE(nullptr, file);
    if (!file) return {};
    EXPECT_EQ(Rate, info.samplerate);
    EXPECT_EQ(2, info.channels);
    std::vector<float> both(static_cast<size_t>(info.frames * 2)), left;
    sf_readf_float(file, both.data(), info.frames);
    sf_close(file);
    // The channels are interleaved, left first, so the even indexes are the left one.
    for (size_t i = 0; i < both.size(); i += 2) left.push_back(both[i]);
    return left;
  }

  // Where each click starts, in ms: a sample over a quarter after 10 ms of near silence.
  static std::vector<double> Onsets(const std::vector<float>& left) {
    std::vector<double> onsets;
    size_t quiet = 0;
    for (size_t i = 0; i < left.size(); ++i) {
      // This looks at the silence before sample i, so it has to come before the count is updated.
      // The count starts at 0, which means a click in the first 10 ms of the mix is not reported.
      if (std::abs(left[i]) > 0.25f && quiet >= Rate / 100) onsets.push_back(1000.0 * i / Rate);
      quiet = std::abs(left[i]) < 0.01f ? quiet + 1 : 0;
    }
    return onsets;
  }

  fs::path Dir;
  std::string Error;
  std::vector<std::string> Report;
};

// Notes refer to samples by their index in this list, so one file listed twice counts as two
// samples.
SourceChart Keysounded(const std::vector<std::string>& samples) {
  SourceChart chart;
  chart.Format = SourceFormat::Bms;
  chart.Keys = 7;
  chart.Samples = samples;
  return chart;
}

}  // namespace

TEST_F(KeysoundMixTest, EachKeysoundStartsAtItsNotesTimeToTheMillisecond) {
  Sample("click.wav", SoundOf(0.1, Rate, Click));
  Sample("click22.wav", SoundOf(0.1, 22050, Click), 22050);
  Sample("click48.flac", SoundOf(0.1, 48000, Click), 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  // A click 50 ms into its sound, played from there: a note that continues its channel's sound.
  Sample("late.wav", SoundOf(0.2, Rate, [](double t) { return t < 0.05 ? Tone(t) : Click(t - 0.05); }));
  SourceChart chart = Keysounded({"click.wav", "click22.wav", "click48.flac", "late.wav"});
  // The times are far enough apart for each click to have died away and left the 10 ms of quiet
  // that Onsets needs.
  chart.Notes = {{100, 0, 0}, {333.3, 1, 0}, {600.7, 2, 1}, {900, 3, 2}, {1500, 4, 3, false, 50}};
  chart.Background = {{1200.2, 0}};
  ASSERT_TRUE(Mix(chart));
  // In order of time, so the background sound at 1200.2 comes between the notes at 900 and 1500.
  const std::vector<double> expected = {100, 333.3, 600.7, 900, 1200.2, 1500};
  const std::vector<double> onsets = Onsets(Left());
  ASSERT_EQ(expected.size(), onsets.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(expected[i], onsets[i], 1) << "keysound " << i;
  EXPECT_EQ(std::vector<std::string>{}, Report);
  EXPECT_EQ((std::vector<fs::path>{Dir / "chart", Dir / "song.flac"}), Files()) << "no hidden file left beside it";
}

TEST_F(KeysoundMixTest, ANoteCutsWhatItsSampleStillPlaysWithoutAClick) {
  Sample("tone.wav", SoundOf(1, Rate, Tone));
  const std::vector<float> tone = SoundOf(1, Rate, Tone);
  // The same sound as sample 0 twice (the second cuts the first), and as samples 0 and 1 (both
  // sound); the second note comes at a peak of the first's tone.
  const double secondMs = 300 + 250.0 / 440;
  for (bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "one sample" : "two samples");
    SourceChart chart = Keysounded({"tone.wav", "tone.wav"});
    chart.Notes = {{0, 0, 0}, {secondMs, 1, cut ? 0 : 1}};
    ASSERT_TRUE(Mix(chart));
    const std::vector<float> left = Left();
    // The second round writes to the same path, and a mix refuses a file that is there already.
    fs::remove(Out());
    const size_t second = static_cast<size_t>(std::llround(secondMs * Rate / 1000));
    double largestStep = 0, off = 0;
    for (size_t i = second - Rate / 100; i < second + Rate / 50; ++i)
      largestStep = std::max(largestStep, double(std::abs(left[i + 1] - left[i])));
    // The first 10 ms after the cut are left out, to give the old sound time to fade. The stretch
    // ends near 0.8 s, inside the one-second tone, so both indexes into it stay in range.
    for (size_t i = second + Rate / 100; i < second + Rate / 2; ++i)
      off = std::max(off, double(std::abs(left[i] - tone[i - second] - (cut ? 0 : tone[i]))));
    EXPECT_LT(off, 0.002) << "after the second note, what sounds";
    EXPECT_LT(largestStep, 0.05) << "a click where the first is cut";
  }
}

TEST_F(KeysoundMixTest, FiftyLoudSamplesAtOnceAreLimitedNeverClipped) {
  Sample("loud.wav", SoundOf(0.5, Rate, [](double t) { return float(0.9 * std::sin(2 * M_PI * 200 * t)); }));
  Sample("tone.wav", SoundOf(0.5, Rate, Tone));
  // Fifty entries for one file are fifty samples, so none cuts another. In step at 0.9 each, they
  // would add up to 45 times full scale.
  std::vector<std::string> names(50, "loud.wav");
  names.push_back("tone.wav");
  SourceChart chart = Keysounded(names);
  for (int i = 0; i < 50; ++i) chart.Notes.push_back({100, i % 7, i});
  chart.Notes.push_back({1500, 0, 50});
  ASSERT_TRUE(Mix(chart));
  SF_INFO info{};
  SNDFILE* file = sf_open(Out().c_str(), SFM_READ, &info);
  ASSERT_NE(nullptr, file);
  std::vector<short> pcm(static_cast<size_t>(info.frames * 2));
  sf_readf_short(file, pcm.data(), info.frames);
  sf_close(file);
  // The highest level in either channel between two times in seconds; the factor 2 is for the two
  // interleaved channels.
  auto peak = [&](double from, double to) {
    int most = 0;
    for (size_t i = static_cast<size_t>(2 * from * Rate); i < static_cast<size_t>(2 * to * Rate) && i < pcm.size(); ++i)
      most = std::max(most, std::abs(int(pcm[i])));
    return most;
  };
  EXPECT_LT(peak(0, 1), 32767) << "under full scale";
  EXPECT_GT(peak(0.1, 0.6), 30000) << "as loud as it may be";
  // The tone peaks at 0.3, about 9830 in 16 bits. It is measured a second after the loud stretch,
  // so a limiter still holding the level down would show here.
  EXPECT_NEAR(0.3 * 32767, peak(1.6, 1.9), 100) << "a quiet sample later, at its own level";
}

TEST_F(KeysoundMixTest, SamplesThatCantBeReadAreNamedAndTheRestMixed) {
  Sample("good.wav", SoundOf(0.1, Rate, Click));
  Sample("kick.ogg", SoundOf(0.1, Rate, Click), Rate, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  std::ofstream(Dir / "chart" / "broken.wav") << "RIFF, but no sound";
  // A sound that can be read, so it is refused for where it lies and not for what it holds.
  ASSERT_TRUE(WriteSound((Dir / "outside.wav").string(), SoundOf(0.1, Rate, Click), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  fs::create_symlink(Dir / "outside.wav", Dir / "chart" / "link.wav");
  // A missing .wav is its .ogg, letter case aside; then ten thousand samples, all missing.
  std::vector<std::string> names = {"good.wav", "Kick.WAV", "missing.wav", "broken.wav", "../outside.wav",
                                    "/etc/passwd", "link.wav", "C:\\x.wav"};
  SourceChart chart = Keysounded(names);
  for (int i = 0; i < 10000; ++i) chart.Samples.push_back("gone" + std::to_string(i) + ".wav");
  // The first eight are 300 ms apart, which puts the two readable samples at 100 and 400 ms.
  for (int i = 0; i < static_cast<int>(chart.Samples.size()); ++i) chart.Notes.push_back({i < 8 ? 100.0 + 300 * i : 3000.0 + i, 0, i});
  ASSERT_TRUE(Mix(chart));
  const std::vector<double> onsets = Onsets(Left());
  ASSERT_EQ(2u, onsets.size());
  EXPECT_NEAR(100, onsets[0], 1);
  // Vorbis is lossy and can blur the start of a click, hence the wider tolerance.
  EXPECT_NEAR(400, onsets[1], 3) << "the OGG for the missing WAV";
  ASSERT_LE(7u, Report.size());
  EXPECT_EQ("missing.wav: no such file", Report[0]);
  EXPECT_EQ(0u, Report[1].rfind("broken.wav: no sound: ", 0)) << Report[1];
  EXPECT_EQ("../outside.wav: leads outside the chart's folder", Report[2]);
  EXPECT_EQ("/etc/passwd: leads outside the chart's folder", Report[3]);
  EXPECT_EQ("link.wav: leads outside the chart's folder", Report[4]);
  EXPECT_EQ("C:\\x.wav: leads outside the chart's folder", Report[5]);
  // Six of the first eight names and all 10,000 after them fail, 10,006 in all: twenty lines name
  // a sample and one counts the other 9,986.
  EXPECT_EQ(21u, Report.size()) << "twenty named, the rest counted";
  EXPECT_EQ("and 9986 more samples that can't be read", Report.back());
}

TEST_F(KeysoundMixTest, WhatCantBeMixedLeavesNoFile) {
  Sample("good.wav", SoundOf(0.1, Rate, Click));
  // The temporary stream closes at the end of this statement, so the text is on disk before any
  // mix runs.
  std::ofstream(Dir / "taken.flac") << "the player's own";
  struct Case {
    const char* Name;
    std::vector<std::string> Samples;
    double Ms;
    bool Stopped;
    std::string Out, Error;
  } cases[] = {
      {"no sample read", {"missing.wav"}, 100, false, "song.flac", "none of its keysounds can be read"},
      {"only after an hour", {"good.wav"}, 3600001, false, "song.flac", "no keysounds to mix"},
      {"stopped", {"good.wav"}, 100, true, "song.flac", "stopped"},
      {"a file there already", {"good.wav"}, 100, false, "taken.flac", (Dir / "taken.flac").string() + " is there already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SourceChart chart = Keysounded(c.Samples);
    chart.Notes = {{c.Ms, 0, 0}};
    // Set before the call, so the stopped case has its request waiting when the mix begins.
    const std::atomic<bool> stop{c.Stopped};
    std::string error;
    EXPECT_FALSE(MixKeysounds(chart, (Dir / "chart").string(), (Dir / c.Out).string(), &stop, error, nullptr));
    EXPECT_EQ(c.Error, error);
    // Checked after each case, so a leftover is blamed on the case that made it.
    EXPECT_EQ((std::vector<fs::path>{Dir / "chart", Dir / "taken.flac"}), Files());
  }
  std::ifstream taken(Dir / "taken.flac");
  EXPECT_EQ("the player's own", std::string(std::istreambuf_iterator<char>(taken), {}));
}
