// Charts made from a song's sound: the samples read start where the game's own decoder starts
// them; songs the test makes with known note times (clicks, drums and a melody, a tempo change,
// a silent gap, a late start) chart on those times, by the chart rules, playable all PERFECT;
// hostile files get one line or a sane chart.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>

#include "charting/audio_import.h"
#include "charting/beat_grid.h"
#include "charting/sound_reading.h"
#include "songs/play_rules.h"
#include "tests/audio_writer.h"
#include "tests/chart_import_folder.h"
#include "tools/autoplay.h"

namespace {

// The first sample louder than a half.
long FirstLoud(const float* samples, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (std::fabs(samples[i]) > 0.5f) return static_cast<long>(i);
  return -1;
}

class AudioImportTest : public ChartImportFolder {
 protected:
  AudioImportTest() : ChartImportFolder("korundel-audio-") {}

  std::string WriteWav(const std::string& name, const Song& song) {
    const std::string path = (Dir / name).string();
    EXPECT_TRUE(WriteSound(path, song.Samples, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    return path;
  }

  // The chart, with its warnings and one-line error (empty on success).
  std::string Import(const std::string& path, std::string& error, const AudioImportOptions& options = {}) {
    error.clear();
    std::string chart = ImportAudioChart(path, options, error);
    EXPECT_EQ(chart.empty(), !error.empty()) << error;
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
    return chart;
  }

  // Every rule a chart made from sound keeps, at every difficulty: notes on the song's sounds
  // (within two frames; anywhere with no onsets given), none sharing a frame, no lane struck twice within 8 frames, no lane
  // with over a quarter of the notes where more than four lanes are used, no warning, and an
  // autoplay that scores every note PERFECT.
  void ExpectPlayable(const std::string& chart, const std::vector<double>& onsets) {
    std::vector<std::string> warnings;
    const auto record = ReadBack(chart, warnings);
    EXPECT_EQ(std::vector<std::string>{}, warnings);
    for (int d = 0; d < 3; ++d) {
      SCOPED_TRACE("difficulty " + std::to_string(d));
      const int n = record->ChartCounts[d];
      ASSERT_GT(n, 0);
      int last[LaneCount + 1], held[LaneCount + 1] = {};
      std::fill(last, last + LaneCount + 1, -1000);
      int previousFrame = -1;
      for (int i = 0; i < n; ++i) {
        const double t = record->ChartTimes[d][i];
        const int lane = record->ChartLanes[d][i], frame = FrameOfTime(t);
        const auto nearest = std::min_element(onsets.begin(), onsets.end(), [t](double a, double b) {
          return std::abs(a - t) < std::abs(b - t);
        });
        if (nearest != onsets.end()) {
          EXPECT_NEAR(*nearest, t, 2.0 / FramesPerSecond) << "a note at " << t << " s, no sound there";
        }
        EXPECT_GT(frame, previousFrame) << "two notes on the frame of " << t << " s";
        EXPECT_GE(frame - last[lane], 8) << "lane " << lane << " struck again at " << t << " s";
        previousFrame = frame;
        last[lane] = frame;
        ++held[lane];
      }
      const int used = static_cast<int>(std::count_if(held + 1, held + LaneCount + 1, [](int h) { return h > 0; }));
      for (int lane = 1; lane <= LaneCount && used > 4; ++lane) EXPECT_LE(held[lane] * 4, n) << "lane " << lane;
      const std::string path = Write("played.txt", chart);
      AutoplayOptions play;
      play.Difficulty = d;
      const auto result = nlohmann::json::parse(AutoplayJson(path, play));
      EXPECT_EQ(n, result["perfect"].get<int>());
    }
  }
};

// ---- the sound as the game hears it ----

TEST_F(AudioImportTest, SamplesStartWhereTheGamesDecoderStartsThem) {
  Song click(3);
  click.Add(1.0, 0.005, [](double t) { return 0.9f * float(std::sin(2 * M_PI * 1500 * t)); });
  const std::string wav = WriteWav("click.wav", click);
  ASSERT_EQ(0, std::system(("lame --quiet -b 128 '" + wav + "' '" + (Dir / "click.mp3").string() + "'").c_str()));
  struct Case { const char* Name; std::string Path; int Rate; };
  std::vector<Case> cases = {{"MP3 by lame", (Dir / "click.mp3").string(), Rate}, {"WAV", wav, Rate}};
  for (auto [name, format, rate] : {std::tuple{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Rate},
                                    std::tuple{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Rate},
                                    std::tuple{"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000}}) {
    Song song(3);
    song.Samples.resize(3 * rate);
    for (int i = 0; i < rate / 200; ++i) song.Samples[rate + i] = 0.9f * float(std::sin(2 * M_PI * 1500 * i / rate));
    const std::string path = (Dir / (std::string("click.") + name)).string();
    ASSERT_TRUE(WriteSound(path, song.Samples, format, rate)) << name;
    cases.push_back({name, path, rate});
  }

  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(0, SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_OPUS | MIX_INIT_FLAC);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(0, Mix_OpenAudio(c.Rate, AUDIO_F32SYS, 1, 1024)) << Mix_GetError();
    Mix_Chunk* chunk = Mix_LoadWAV(c.Path.c_str());
    ASSERT_NE(nullptr, chunk) << Mix_GetError();
    const long theirs = FirstLoud(reinterpret_cast<const float*>(chunk->abuf), chunk->alen / sizeof(float));
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();

    SongSound sound;
    std::string error;
    ASSERT_TRUE(OpenSongSound(c.Path, sound, error)) << error;
    std::vector<float> mono(c.Rate * 3);
    const size_t read = ReadMono(sound, mono.data(), mono.size());
    EXPECT_NEAR(theirs, FirstLoud(mono.data(), read), 1) << "samples, at " << c.Rate << " Hz";
    EXPECT_NEAR(c.Rate, theirs, c.Rate / 1000) << "the click is a second in";
  }
  Mix_Quit();
  SDL_Quit();
}

// ---- songs with known note times ----

TEST_F(AudioImportTest, SongsChartOnTheirSoundsByTheChartRules) {
  struct Case {
    const char* Name;
    Song Made;
    double SilentFrom = 0, SilentTo = 0;  // no note there
  };
  std::vector<Case> cases;
  {
    Song song(18);
    Clicks(song, 120, 1, 17);
    cases.push_back({"clicks at 120 BPM", song});
  }
  {
    Song song(18);  // at 100 BPM: kick and snare on the beats, hats on the off-beats, a melody
    const int scale[] = {60, 62, 64, 67, 69, 72, 69, 67};
    for (int beat = 0; beat < 26; ++beat) {
      const double t = 1 + beat * 0.6;
      song.Drum(t, beat % 2 ? 2 : 1);
      song.Drum(t + 0.3, 3);
      if (beat % 2 == 0) song.Tone(t + 0.15, scale[beat / 2 % 8], 0.12);
    }
    cases.push_back({"drums and a melody at 100 BPM", song});
  }
  {
    Song song(18);
    Clicks(song, 120, 1, 9);
    Clicks(song, 90, 9, 17);
    cases.push_back({"120 BPM, then 90", song});
  }
  {
    Song song(20);
    for (double t = 1; t < 7; t += 0.25) song.Tone(t, 60 + static_cast<int>(t * 4) % 12);
    for (double t = 12; t < 19; t += 0.25) song.Tone(t, 60 + static_cast<int>(t * 4) % 12);
    cases.push_back({"a melody with a silent gap", song, 7.3, 12});
  }
  {
    Song song(34);
    Clicks(song, 150, 20, 33);
    cases.push_back({"a song that starts at 20 s", song, 0, 20});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string error;
    const std::string chart = Import(WriteWav("song.wav", c.Made), error);
    ASSERT_NE("", chart) << error;
    ExpectPlayable(chart, c.Made.Onsets);
    std::vector<std::string> warnings;
    const auto record = ReadBack(chart, warnings);
    const double first = c.Made.Onsets.front();
    for (int d = 0; d < 3; ++d) {
      EXPECT_LE(record->ChartTimes[d][0], first + 2) << "the chart starts within two seconds of the sound";
      for (int i = 0; i < record->ChartCounts[d]; ++i) {
        const double t = record->ChartTimes[d][i];
        EXPECT_FALSE(t > c.SilentFrom && t < c.SilentTo - 2.0 / FramesPerSecond) << "a note at " << t << " s, in silence";
      }
    }
    // Extreme takes most of what is heard, up to 5 notes a second.
    const double span = c.Made.Onsets.back() - first;
    EXPECT_GE(record->ChartCounts[Extreme], 0.6 * std::min<double>(c.Made.Onsets.size(), 5 * span));
  }
}

TEST_F(AudioImportTest, NoteCountsAndAPartOfTheSongAreTheChartAuthors) {
  Song song(18);
  Clicks(song, 240, 1, 17);  // 64 clicks
  const std::string path = WriteWav("clicks.wav", song);
  AudioImportOptions options;
  options.Notes[0] = 10;
  options.Notes[2] = 600;
  std::string error;
  std::vector<std::string> warnings;
  auto record = ReadBack(Import(path, error, options), warnings);
  EXPECT_EQ(10, record->ChartCounts[Basic]);
  EXPECT_EQ(47, record->ChartCounts[Advanced]) << "worked out: 3 a second from the first click to the last";
  EXPECT_EQ(64, record->ChartCounts[Extreme]) << "never more than the song has";

  options = {};
  options.FromSeconds = 5;
  options.ToSeconds = 9;
  record = ReadBack(Import(path, error, options), warnings);
  ASSERT_GT(record->ChartCounts[Extreme], 10);
  EXPECT_NEAR(0, record->ChartTimes[Extreme][0], 0.02) << "times count from --from: a click at 5 s";
  EXPECT_LT(record->ChartTimes[Extreme][record->ChartCounts[Extreme] - 1], 4);
}

TEST_F(AudioImportTest, SparseNotesFallOnTheDrumBeatsNotOnLouderOffBeats) {
  Song song(18);  // 100 BPM: kick and snare on the beats, a louder click and a hi-hat between
  for (double t = 1; t < 17; t += 0.6) {
    song.Drum(t, std::lround((t - 1) / 0.6) % 2 ? 2 : 1);
    song.Click(t + 0.3);
    song.Drum(t + 0.3, 3);
  }
  AudioImportOptions options;
  options.Notes[0] = 12;
  std::string error;
  std::vector<std::string> warnings;
  const auto record = ReadBack(Import(WriteWav("drums.wav", song), error, options), warnings);
  ASSERT_EQ(12, record->ChartCounts[Basic]) << error;
  for (int i = 0; i < 12; ++i) {
    const double beats = (record->ChartTimes[Basic][i] - 1) / 0.6;
    EXPECT_NEAR(std::round(beats), beats, 0.1) << "a note at " << record->ChartTimes[Basic][i] << " s, off the drums' beats";
  }
}

// The beat grid: a tracker that found no beat in a song's intro (three notes in five seconds)
// and tracked one at 190 a minute there leaves the song the one tempo it holds after; a song
// that changes tempo keeps both.
TEST(BeatGridTest, OneTempoWhereOnlyTheTrackerWandersTwoWhereTheSongChanges) {
  struct Case {
    const char* what;
    double introTracked;         // the tracker's beat in the first 5 s
    double changeAt;             // where the song's tempo changes (past the end: never)
    double beatBefore, beatAfter;  // the song's beats after the intro, in seconds
  };
  const Case cases[] = {
      {"one tempo", 60.0 / 190, 1000, 0.5, 0.5},
      {"a tempo change", 0.5, 50, 0.5, 0.4},
  };
  for (const Case& c : cases) {
    std::vector<GridOnset> onsets = {{1.3, 1, 1}, {2.9, 1, 1}, {4.1, 1, 1}};
    std::vector<double> tracked;
    for (double t = 1; t < 5; t += c.introTracked) tracked.push_back(t);
    for (double t = 5; t < 100; t += t < c.changeAt ? c.beatBefore : c.beatAfter) {
      onsets.push_back({t, 1, 1});
      tracked.push_back(t);
    }
    const BeatGrid grid = FitBeatGrid(tracked, onsets, 1, 100);
    ASSERT_GT(grid.Beats.size(), 20u) << c.what;
    // Every onset after the intro on the grid's beats or halves, and the grid's beats as long
    // as the song's, away from where it changes.
    for (const GridOnset& onset : onsets) {
      if (onset.Seconds < 5 || std::abs(onset.Seconds - c.changeAt) < 2) continue;
      const double beats = grid.BeatsAt(onset.Seconds) * 2;
      EXPECT_NEAR(std::round(beats), beats, 0.05) << c.what << ": the onset at " << onset.Seconds << " s";
    }
    std::vector<double> lengths;
    for (size_t i = 1; i < grid.Beats.size(); ++i)
      if (std::abs(grid.Beats[i] - c.changeAt) > 2) lengths.push_back(grid.Beats[i] - grid.Beats[i - 1]);
    const auto [shortest, longest] = std::minmax_element(lengths.begin(), lengths.end());
    EXPECT_NEAR(c.beatAfter, *shortest, 0.002) << c.what;
    EXPECT_NEAR(c.beatBefore, *longest, 0.002) << c.what;
  }
}

// ---- hostile files ----

TEST_F(AudioImportTest, HostileFilesGetOneLineOrASaneChart) {
  Song clicks(10);
  Clicks(clicks, 120, 1, 9);
  const std::string wav = WriteWav("clicks.wav", clicks);
  const std::string mp3 = (Dir / "clicks.mp3").string();
  ASSERT_EQ(0, std::system(("lame --quiet '" + wav + "' '" + mp3 + "'").c_str()));
  std::ifstream in(mp3, std::ios::binary);
  const std::string mp3Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Song noise(10);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> white(-0.5f, 0.5f);
  for (float& sample : noise.Samples) sample = white(random);

  struct Case { const char* Name; std::string Path; bool Charts; };
  const Case cases[] = {
      {"a PNG named .mp3", Write("picture.mp3", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(200, '\0')), false},
      {"an empty file", Write("empty.mp3", ""), false},
      {"no file", (Dir / "missing.ogg").string(), false},
      {"an MP3 cut short", Write("cut.mp3", mp3Bytes.substr(0, mp3Bytes.size() / 2)), true},
      {"a WAV cut short", Write("cut.wav", [&] {
         std::ifstream w(wav, std::ios::binary);
         const std::string bytes((std::istreambuf_iterator<char>(w)), std::istreambuf_iterator<char>());
         return bytes.substr(0, bytes.size() / 2);
       }()), true},
      {"silence", WriteWav("silence.wav", Song(10)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string error;
    const std::string chart = Import(c.Path, error);
    EXPECT_EQ(c.Charts, !chart.empty()) << error;
    if (!chart.empty()) ExpectPlayable(chart, clicks.Onsets);
  }
  std::string error;
  const std::string chart = Import(WriteWav("noise.wav", noise), error);
  if (!chart.empty()) ExpectPlayable(chart, {});  // notes anywhere, but by the rules
}

TEST_F(AudioImportTest, TheToolPrintsTheChartAndWhatItHeard) {
#ifndef KORUNDEL_CHART_TOOL
  GTEST_SKIP() << "the tool's path is not known to this build";
#else
  Song song(10);
  Clicks(song, 120, 1, 9);
  const std::string wav = WriteWav("My Song.wav", song);
  const std::string tool = std::string("'") + KORUNDEL_CHART_TOOL + "' import-audio '" + wav + "'";
  const std::string err = (Dir / "err.txt").string();
  auto run = [&](const std::string& arguments) {
    const int status = std::system((tool + arguments + " > '" + (Dir / "out.txt").string() + "' 2> '" + err + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(0, run(" --levels 1,2,3"));
  std::ifstream out(Dir / "out.txt"), said(err);
  const std::string chart((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  const std::string heard((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
  EXPECT_EQ(0u, chart.find("My Song\n1 2 3\n")) << chart;
  for (const char* line : {"tempo ", "first sound at 1.0", "the lanes follow", "Extreme 16 notes"})
    EXPECT_NE(std::string::npos, heard.find(line)) << line << " in\n" << heard;
  EXPECT_NEAR(120, std::atof(heard.c_str() + heard.find("tempo ") + 6), 2) << heard;
  EXPECT_EQ(2, run(" --notes 601,0,0"));
  EXPECT_EQ(1, run(" --from 20"));
#endif
}

}  // namespace
