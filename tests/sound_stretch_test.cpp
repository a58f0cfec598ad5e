// A song's sound at a practice rate, on sounds the test makes: a tone keeps its pitch or moves an
// octave, the length is the song's over the rate to the frame, a long click track stays in step
// to its last click, and bad songs, rates and disks give one line and leave no file.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "charting/sound_stretch.h"

namespace fs = std::filesystem;

namespace {

constexpr int Hz = 44100;

// A sound as its file holds it.
struct Sound {
  int Channels = 0;
  int Rate = 0;
  std::vector<float> Samples;  // interleaved
  long long Frames() const { return Channels ? static_cast<long long>(Samples.size()) / Channels : 0; }
};

bool Write(const fs::path& path, const Sound& sound, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  SF_INFO info{};
  info.samplerate = sound.Rate;
  info.channels = sound.Channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const sf_count_t written = sf_writef_float(file, sound.Samples.data(), sound.Frames());
  sf_close(file);
  return written == sound.Frames();
}

Sound Read(const fs::path& path) {
  Sound sound;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return sound;
  sound.Channels = info.channels;
  sound.Rate = info.samplerate;
  sound.Samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, sound.Samples.data(), info.frames);
  sf_close(file);
  return sound;
}

// A tone of hz, the same in every channel.
Sound Tone(double hz, double seconds, int channels) {
  Sound sound{channels, Hz, {}};
  for (long i = 0; i < std::lround(seconds * Hz); ++i)
    for (int c = 0; c < channels; ++c) sound.Samples.push_back(float(0.5 * std::sin(2 * M_PI * hz * i / Hz)));
  return sound;
}

// Clicks (2 kHz, dying away in a few ms) at each of at's seconds, the same in every channel.
Sound Clicks(const std::vector<double>& at, double seconds, int rate, int channels) {
  Sound sound{channels, rate, std::vector<float>(static_cast<size_t>(seconds * rate) * channels)};
  for (double t : at) {
    const size_t from = static_cast<size_t>(std::lround(t * rate));
    for (size_t i = 0; i < 0.02 * rate && from + i < static_cast<size_t>(sound.Frames()); ++i)
      for (int c = 0; c < channels; ++c)
        sound.Samples[(from + i) * channels + c] +=
            float(0.8 * std::exp(-double(i) / rate * 300) * std::sin(2 * M_PI * 2000.0 * i / rate));
  }
  return sound;
}

// The frequency from 100 to 2000 Hz strongest in channel 0 of the middle half second.
double PeakHz(const Sound& sound) {
  const long long from = sound.Frames() / 2 - Hz / 4;
  double best = 0, bestHz = 0;
  for (double hz = 100; hz <= 2000; hz += 1) {
    // Goertzel's filter at hz.
    const double w = 2 * std::cos(2 * M_PI * hz / sound.Rate);
    double s1 = 0, s2 = 0;
    for (long long i = from; i < from + Hz / 2; ++i) {
      const double s = sound.Samples[static_cast<size_t>(i * sound.Channels)] + w * s1 - s2;
      s2 = s1;
      s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - w * s1 * s2;
    if (power > best) best = power, bestHz = hz;
  }
  return bestHz;
}

// Where each click starts in channel 0, in seconds: the first ms whose loudness passes half the
// loudest ms within 100 ms of where it is looked for.
std::vector<double> ClickStarts(const Sound& sound, const std::vector<double>& near) {
  const int ms = sound.Rate / 1000;
  auto loudness = [&](long long at) {  // the ms from at
    double sum = 0;
    for (long long i = at; i < at + ms && i < sound.Frames(); ++i)
      sum += std::fabs(sound.Samples[static_cast<size_t>(i * sound.Channels)]);
    return sum;
  };
  std::vector<double> starts;
  for (double t : near) {
    const long long from = std::max(0LL, std::llround((t - 0.1) * sound.Rate)), to = std::llround((t + 0.1) * sound.Rate);
    double loudest = 0;
    for (long long at = from; at < to; at += ms / 4) loudest = std::max(loudest, loudness(at));
    long long at = from;
    while (at < to && loudness(at) < loudest / 2) at += 4;
    starts.push_back(double(at) / sound.Rate);
  }
  return starts;
}

class SoundStretchTest : public testing::Test {
 protected:
  SoundStretchTest() : Dir(fs::temp_directory_path() / ("korundel-stretch-" + std::to_string(getpid()))) {
    fs::create_directories(Dir);
  }
  ~SoundStretchTest() override {
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
  }
  // Stretches song at rate into out.flac; "" on success, else the error.
  std::string Stretch(const fs::path& song, double rate, bool keepPitch, const fs::path& out,
                      const std::atomic<bool>* stop = nullptr) {
    std::string error;
    Progress.clear();
    const bool done = StretchSound(song, rate, keepPitch, out, [&](double p) { Progress.push_back(p); }, stop, error);
    EXPECT_EQ(done, error.empty()) << error;
    return done ? "" : error;
  }
  fs::path Dir;
  std::vector<double> Progress;
};

TEST_F(SoundStretchTest, HalfRateKeepsThePitchOrMovesItAnOctaveDown) {
  ASSERT_TRUE(Write(Dir / "tone.wav", Tone(440, 3, 2)));
  const struct {
    bool KeepPitch;
    double Hz;
  } cases[] = {{true, 440}, {false, 220}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.KeepPitch ? "pitch kept" : "resampled");
    const fs::path out = Dir / (c.KeepPitch ? "kept.flac" : "moved.flac");
    ASSERT_EQ("", Stretch(Dir / "tone.wav", 0.5, c.KeepPitch, out));
    const Sound stretched = Read(out);
    EXPECT_EQ(2, stretched.Channels);
    EXPECT_EQ(Hz, stretched.Rate);
    EXPECT_NEAR(c.Hz, PeakHz(stretched), 2);
  }
}

TEST_F(SoundStretchTest, LengthIsTheSongsOverTheRateToTheFrame) {
  Sound song = Tone(300, 2, 1);
  song.Samples.resize(song.Samples.size() + 7, 0.1f);  // a length no rate divides
  ASSERT_TRUE(Write(Dir / "song.wav", song));
  for (double rate : {0.5, 0.75, 1.0, 1.05, 1.5})
    for (bool keepPitch : {true, false}) {
      SCOPED_TRACE(std::to_string(rate) + (keepPitch ? " pitch kept" : " resampled"));
      const fs::path out = Dir / ("out-" + std::to_string(rate) + std::to_string(keepPitch) + ".flac");
      ASSERT_EQ("", Stretch(Dir / "song.wav", rate, keepPitch, out));
      const Sound stretched = Read(out);
      EXPECT_EQ(1, stretched.Channels);
      EXPECT_EQ(std::llround(song.Frames() / rate), stretched.Frames());
      ASSERT_FALSE(Progress.empty());
      EXPECT_TRUE(std::is_sorted(Progress.begin(), Progress.end()));
      EXPECT_EQ(1.0, Progress.back());
    }
}

// Clicks 0.6 s apart over three minutes, each heard at its time over the rate within 2 ms, from
// the first (no start delay left in) to the last (no drift); and a minute of them in stereo at
// 48 kHz, whose stretcher's delays are other numbers of frames.
TEST_F(SoundStretchTest, LongClickTrackStaysInStep) {
  const struct {
    const char* Name;
    double Seconds;
    int Rate, Channels;
  } songs[] = {{"clicks.flac", 180, Hz, 1}, {"clicks48.flac", 60, 48000, 2}};
  std::vector<double> heard[2];
  for (int i = 0; i < 2; ++i) {
    std::vector<double> at;
    for (double t = 0.25; t < songs[i].Seconds - 0.5; t += 0.6) at.push_back(t);
    ASSERT_TRUE(Write(Dir / songs[i].Name, Clicks(at, songs[i].Seconds, songs[i].Rate, songs[i].Channels),
                      SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    heard[i] = ClickStarts(Read(Dir / songs[i].Name), at);
  }
  const struct {
    int Song;
    double Rate;
    bool KeepPitch;
  } cases[] = {{0, 0.5, true}, {0, 1.5, true}, {0, 0.75, false}, {1, 0.65, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(songs[c.Song].Name) + " at " + std::to_string(c.Rate) +
                 (c.KeepPitch ? " pitch kept" : " resampled"));
    const fs::path out = Dir / "stretched.flac";
    fs::remove(out);
    ASSERT_EQ("", Stretch(Dir / songs[c.Song].Name, c.Rate, c.KeepPitch, out));
    std::vector<double> expected;
    for (double t : heard[c.Song]) expected.push_back(t / c.Rate);
    const Sound stretched = Read(out);
    EXPECT_EQ(songs[c.Song].Channels, stretched.Channels);
    const std::vector<double> starts = ClickStarts(stretched, expected);
    double worst = 0;
    size_t worstClick = 0;
    for (size_t i = 0; i < starts.size(); ++i)
      if (std::fabs(starts[i] - expected[i]) > worst) worst = std::fabs(starts[i] - expected[i]), worstClick = i;
    EXPECT_LT(worst, 0.002) << "click " << worstClick << " at " << expected[worstClick] << " s heard at "
                            << starts[worstClick];
  }
}

TEST_F(SoundStretchTest, BadInputGivesOneLineAndNoFile) {
  ASSERT_TRUE(Write(Dir / "tone.wav", Tone(440, 1, 1)));
  ASSERT_TRUE(Write(Dir / "silent.wav", Sound{1, Hz, std::vector<float>(Hz)}));
  std::ofstream(Dir / "noise.mp3") << "no sound at all";
  const struct {
    const char* Name;
    fs::path Song;
    double Rate;
    fs::path Out;
    const char* Says;
  } cases[] = {
      {"unreadable", Dir / "noise.mp3", 0.5, Dir / "out.flac", "can't be read"},
      {"missing", Dir / "none.wav", 0.5, Dir / "out.flac", "can't be read"},
      {"silent", Dir / "silent.wav", 0.5, Dir / "out.flac", "silent"},
      {"too slow", Dir / "tone.wav", 0.45, Dir / "out.flac", "0.5 to 1.5"},
      {"too fast", Dir / "tone.wav", 1.55, Dir / "out.flac", "0.5 to 1.5"},
      {"between steps", Dir / "tone.wav", 0.77, Dir / "out.flac", "steps of 0.05"},
      {"no such folder", Dir / "tone.wav", 0.5, Dir / "none" / "out.flac", "No such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string error = Stretch(c.Song, c.Rate, true, c.Out);
    EXPECT_NE(std::string::npos, error.find(c.Says)) << error;
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
    EXPECT_FALSE(fs::exists(c.Out));
  }
  // A file that stands there already is never written over.
  std::ofstream(Dir / "taken.flac") << "the player's";
  EXPECT_NE("", Stretch(Dir / "tone.wav", 0.5, true, Dir / "taken.flac"));
  EXPECT_EQ(12u, fs::file_size(Dir / "taken.flac"));
  // Stopped: gives up, leaving nothing.
  const std::atomic<bool> stop{true};
  EXPECT_EQ("stopped", Stretch(Dir / "tone.wav", 0.5, true, Dir / "out.flac", &stop));
  EXPECT_FALSE(fs::exists(Dir / "out.flac"));
}

TEST_F(SoundStretchTest, FullDiskGivesOneLineAndNoFile) {
  ASSERT_TRUE(Write(Dir / "tone.wav", Tone(440, 20, 2)));
  fs::create_directories(Dir / "small");
  if (getuid() != 0 || mount("tmpfs", (Dir / "small").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a small file system needs root";
  const std::string error = Stretch(Dir / "tone.wav", 0.5, true, Dir / "small" / "out.flac");
  const bool left = fs::exists(Dir / "small" / "out.flac");
  umount((Dir / "small").c_str());
  EXPECT_NE(std::string::npos, error.find("no room left on the disk")) << error;
  EXPECT_FALSE(left);
}

}  // namespace
