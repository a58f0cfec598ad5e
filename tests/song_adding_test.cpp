// Adding songs to a game folder, in real folders of a temporary folder of the test's own: names
// made safe and never overwriting, the same content skipped, titles from tags the test writes
// with TagLib, a MIDI file rendered and charted, failures that say why and leave nothing, several
// adders at once, and korundel-chart add run as a process. Audio charts come from a stand-in:
// charting an audio file's sound is tested with its importer.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "charting/song_adding.h"
#include "charting/song_names.h"
#include "platform/utf8.h"
#include "songs/chart_reader.h"
#include "songs/play_rules.h"
#include "songs/song_record.h"
#include "tests/midi_writer.h"
#include "tools/chart_checks.h"

namespace fs = std::filesystem;

namespace {

// A chart in the game's format with the title the adder gave: what ImportAudioChart makes of a
// file, short.
std::string StandInChart(const std::string& path, const AudioImportOptions& options, std::string& error,
                         std::vector<std::string>*) {
  if (path.find("/.") == std::string::npos) error = "charted the file itself, not its copy";
  return options.Title + "\n1 1 1\n0\nBASIC\n1.000,1\nADVANCED\n1.000,2\nEXTREME\n1.000,3\n";
}

std::string RefusingChart(const std::string&, const AudioImportOptions&, std::string& error,
                          std::vector<std::string>*) {
  error = "no decoder reads it";
  return "";
}

std::atomic<bool> StopNow{false};
std::string StoppingChart(const std::string& path, const AudioImportOptions& options, std::string& error,
                          std::vector<std::string>* report) {
  StopNow = true;
  return StandInChart(path, options, error, report);
}

std::string DeletedWhileCharted;
std::string DeletingChart(const std::string& path, const AudioImportOptions& options, std::string& error,
                          std::vector<std::string>* report) {
  fs::remove(DeletedWhileCharted);
  return StandInChart(path, options, error, report);
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class SongAdding : public ::testing::Test {
 protected:
  SongAdding() : Root(fs::temp_directory_path() / ("korundel-adding-" + std::to_string(getpid()))) {
    fs::remove_all(Root);
    fs::create_directories(Root / "in");
    Game = (Root / "game").string();
  }
  ~SongAdding() override { fs::remove_all(Root); }

  // A WAV, FLAC or Ogg file (by its extension) of a short tone of frequency, tagged where
  // title is given.
  std::string Sound(const std::string& name, double frequency, const std::string& title = "",
                    const std::string& artist = "") {
    const std::string path = (Root / "in" / name).string();
    const std::string ext = fs::path(name).extension().string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = ext == ".flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                  : ext == ".ogg" ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                  : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(nullptr, file) << sf_strerror(nullptr);
    std::vector<float> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * frequency * static_cast<double>(i) / 44100));
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    if (!title.empty()) {
      TagLib::FileRef tagged(path.c_str());
      EXPECT_FALSE(tagged.isNull());
      tagged.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
      tagged.tag()->setArtist(TagLib::String(artist, TagLib::String::UTF8));
      EXPECT_TRUE(tagged.save());
    }
    return path;
  }

  std::string File(const std::string& name, const std::string& bytes) {
    const fs::path path = Root / "in" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // A MIDI file: a piano (or the given sequence name's) tune of eight notes, the first at
  // firstBeat at 120 beats a minute.
  std::string Midi(const std::string& name, const std::string& sequence, int firstBeat = 2, int pitch = 60) {
    std::vector<Event> events = {Name(sequence), Tempo(0, 120), Program(0, 0)};
    for (int i = 0; i < 8; ++i) {
      const uint32_t tick = static_cast<uint32_t>((firstBeat + i) * Ppq);
      events.push_back(On(tick, pitch + (i % 4) * 2));
      events.push_back(Off(tick + Ppq / 2, pitch + (i % 4) * 2));
    }
    return File(name, Song({Track(events)}, 0));
  }

  // One add as a line: "added NAME", "skipped: WHY" or "failed: WHY".
  std::string Add(const std::string& file, AudioChartMaker maker = StandInChart,
                  const std::atomic<bool>* stop = nullptr) {
    const AddedSong added = AddSongFile(Game, file, stop, maker);
    switch (added.Outcome) {
      case AddOutcome::Added: return "added " + added.Name;
      case AddOutcome::Skipped: return "skipped: " + added.Why;
      case AddOutcome::Failed: break;
    }
    return "failed: " + added.Why;
  }

  // Every entry of the game folder, hidden ones too, in name order, one a line.
  std::string Listing() const {
    std::vector<std::string> names;
    if (fs::exists(Game))
      for (const auto& entry : fs::recursive_directory_iterator(Game))
        names.push_back(fs::relative(entry.path(), Game).string() + (entry.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return text;
  }

  std::string ChartTitle(const std::string& name) const {
    const std::string chart = Slurp(fs::path(Game) / "txt" / (name + ".txt"));
    return chart.substr(0, chart.find('\n'));
  }

  fs::path Root;
  std::string Game;
};

TEST(SongNames, MadeSafe) {
  const std::string long3 = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "\xE3\x81\x82";  // あ, 300 bytes
    return text;
  }();
  struct Case {
    const char* Name;
    std::string Title;
    std::string Expected;
  } cases[] = {
      {"plain", "Artist - Song", "Artist - Song"},
      {"slashes", "AC/DC\\Live", "AC_DC_Live"},
      {"refused by FAT", "a:b*c?\"<>|", "a_b_c_____"},
      {"controls and breaks", "one\ttwo\r\nthree\x7F" "four\xC2\x85" "five\xE2\x80\xA8six", "one two three four five six"},
      {"stray bytes", "caf\xE9 \xFF\xC3", "caf_ __"},
      {"hidden", "...hidden", "hidden"},
      {"trailing dots and spaces", "  end. . ", "end"},
      {"dot", ".", "song"},
      {"dot dot", "..", "song"},
      {"nothing", "\n\t ", "song"},
      {"long, cut where a character starts", long3, long3.substr(0, 198)},
  };
  for (const Case& c : cases) {
    const std::string name = SafeSongName(c.Title);
    EXPECT_EQ(c.Expected, name) << c.Name;
    EXPECT_TRUE(IsValidUtf8(name) && name.size() <= LongestSongName) << c.Name;
  }
  EXPECT_EQ("x", NumberedSongName("x", 1));
  EXPECT_EQ("x-12", NumberedSongName("x", 12));
  const std::string numbered = NumberedSongName(long3.substr(0, 198), 10);
  EXPECT_EQ(long3.substr(0, 195) + "-10", numbered);
}

TEST(SongNames, TitleOfTenMegabytesIsOneShortLine) {
  const std::string text = "Intro\n" + std::string(10 << 20, 'x');
  const std::string title = SafeTitle(text);
  EXPECT_EQ(200u, title.size());
  EXPECT_EQ("Intro xxx", title.substr(0, 9));
}

TEST_F(SongAdding, FoldersWalkedForSongFiles) {
  for (const char* name : {"a.MP3", ".hidden.mp3", "sub/b.flac", "sub/notes.txt", ".hid/c.wav", "z.midi", "x.png"})
    File(name, "x");
  fs::create_directory_symlink(Root / "in", Root / "in" / "sub" / "loop");
  const std::string in = (Root / "in").string();
  std::vector<std::string> problems;
  std::vector<std::string> files = SongFilesIn({in, in + "/x.png", in + "/a.MP3", in + "/none"}, 100, problems);
  for (std::string& file : files) file = fs::relative(file, in).string();
  EXPECT_EQ((std::vector<std::string>{"a.MP3", "sub/b.flac", "z.midi", "x.png"}), files);
  ASSERT_EQ(1u, problems.size());
  EXPECT_NE(std::string::npos, problems[0].find("none: No such file")) << problems[0];

  problems.clear();
  EXPECT_EQ(2u, SongFilesIn({in}, 2, problems).size());
  ASSERT_EQ(1u, problems.size());
  EXPECT_EQ("only the first 2 song files are taken", problems[0]);
}

TEST_F(SongAdding, AudioFileCopiedAsItIsWithItsTitle) {
  const std::string wav = Sound("one.WAV", 440, "Night Drive", "Kaito");
  EXPECT_EQ("added Kaito - Night Drive", Add(wav));
  EXPECT_EQ(Slurp(wav), Slurp(fs::path(Game) / "music" / "Kaito - Night Drive.wav"));
  EXPECT_EQ("Kaito - Night Drive", ChartTitle("Kaito - Night Drive"));
  EXPECT_EQ("music/\nmusic/Kaito - Night Drive.wav\ntxt/\ntxt/Kaito - Night Drive.txt\n", Listing());

  struct Case {
    const char* File;
    std::string Title;
    std::string Artist;
    std::string Name;
  } cases[] = {
      {"title only.flac", "夜の歌", "", "夜の歌"},
      {"no tags.ogg", "", "", "no tags"},
      {"hostile.flac", "a/b\n\x01" + std::string(10 << 20, 'y'), "", "a_b " + std::string(196, 'y')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ("added " + c.Name, Add(Sound(c.File, 300 + c.Name.size(), c.Title, c.Artist))) << c.File;
    EXPECT_TRUE(fs::exists(fs::path(Game) / "music" / (c.Name + fs::path(c.File).extension().string()))) << c.File;
  }
  EXPECT_EQ("a/b " + std::string(196, 'y'), ChartTitle("a_b " + std::string(196, 'y')));
}

TEST_F(SongAdding, NeverOverwrites) {
  fs::create_directories(fs::path(Game) / "music");
  fs::create_directories(fs::path(Game) / "txt");
  std::ofstream(fs::path(Game) / "music" / "Mine.mp3") << "the player's own";   // no chart
  std::ofstream(fs::path(Game) / "txt" / "other.TXT") << "a chart of the player's";

  EXPECT_EQ("added Mine-2", Add(Sound("a.wav", 440, "Mine")));
  EXPECT_EQ("added Other-2", Add(Sound("b.wav", 450, "Other")));  // taken letter case aside
  EXPECT_EQ("added Mine-3", Add(Sound("c.flac", 460, "Mine")));
  EXPECT_EQ("the player's own", Slurp(fs::path(Game) / "music" / "Mine.mp3"));
  EXPECT_EQ("a chart of the player's", Slurp(fs::path(Game) / "txt" / "other.TXT"));
  EXPECT_EQ("music/\nmusic/Mine-2.wav\nmusic/Mine-3.flac\nmusic/Mine.mp3\nmusic/Other-2.wav\n"
            "txt/\ntxt/Mine-2.txt\ntxt/Mine-3.txt\ntxt/Other-2.txt\ntxt/other.TXT\n",
            Listing());
}

TEST_F(SongAdding, SameContentSkipped) {
  const std::string wav = Sound("a.wav", 440, "Song");
  EXPECT_EQ("added Song", Add(wav));
  fs::copy_file(wav, Root / "in" / "copy of a.wav");
  EXPECT_EQ("skipped: same as Song", Add((Root / "in" / "copy of a.wav").string()));
  const std::string midi = Midi("tune.mid", "Tune");
  EXPECT_EQ("added Tune", Add(midi));
  EXPECT_EQ("skipped: same as Tune", Add(midi));
  // A song whose chart the player deleted is no song: its sound is added again.
  fs::remove(fs::path(Game) / "txt" / "Song.txt");
  EXPECT_EQ("added Song-2", Add(wav));
}

TEST_F(SongAdding, MidiFileRenderedAndTimedOnItsSound) {
  const std::string midi = Midi("tune.mid", "Tune", 2);  // its first note at 1 s
  EXPECT_EQ("added Tune", Add(midi));
  EXPECT_EQ(Slurp(midi), Slurp(fs::path(Game) / "music" / ".Tune.mid"));

  SF_INFO info{};
  SNDFILE* sound = sf_open((fs::path(Game) / "music" / "Tune.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(nullptr, sound);
  EXPECT_EQ(SF_FORMAT_FLAC, info.format & SF_FORMAT_TYPEMASK);
  std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(sound, samples.data(), info.frames);
  sf_close(sound);
  const auto loud = std::find_if(samples.begin(), samples.end(), [](float s) { return std::fabs(s) > 0.001f; });
  ASSERT_NE(samples.end(), loud);
  const double firstSoundMs = 1000.0 * static_cast<double>((loud - samples.begin()) / info.channels) / info.samplerate;
  EXPECT_NEAR(1000, firstSoundMs, 5);
  EXPECT_GT(static_cast<double>(info.frames) / info.samplerate, 4.5);  // the eighth note rings out

  // The chart's first note is heard where the sound starts: its chart time, plus what the music
  // delay leaves of the PERFECT middle after half a frame and the output's 12 ms.
  SongRecord record;
  ChartReadDetails details;
  ReadChartFile(record, (fs::path(Game) / "txt" / "Tune.txt").string(), &details);
  EXPECT_EQ(std::vector<std::string>{}, ChartWarnings(record, details));
  ASSERT_GT(record.ChartCounts[Basic], 0);
  const double heardMs = record.ChartTimes[Basic][0] * 1000 + PerfectMiddleMs - 500.0 / FramesPerSecond -
                         12 - record.MusicDelay;
  EXPECT_NEAR(firstSoundMs, heardMs, 5);
}

TEST_F(SongAdding, FailuresSayWhyAndLeaveNothing) {
  StopNow = false;
  struct Case {
    const char* Name;
    std::string File;
    AudioChartMaker Maker;
    std::string Why;
  } cases[] = {
      {"a PNG named .mp3", File("pic.mp3", "\x89PNG\r\n\x1A\n...."), StandInChart, "not an MP3 file: it is a PNG picture"},
      {"empty", File("empty.ogg", ""), StandInChart, "the file is empty"},
      {"text named .flac", File("notes.flac", "just words\n"), StandInChart, "not a FLAC file: it is text"},
      {"no song file", File("cover.png", "\x89PNG"), StandInChart, "not a song file"},
      {"missing", (Root / "in" / "gone.wav").string(), StandInChart, "no such file"},
      {"a folder", (Root / "in").string() + "/.wav/", StandInChart, "not a song file"},
      {"a broken MIDI file", File("broken.mid", "MThd\0\0\0\6junk"), StandInChart, ""},
      {"a MIDI file of no notes", File("quiet.mid", Song({Track({Tempo(0, 120)})}, 0)), StandInChart, ""},
      {"no chart made", Sound("cut.wav", 440), RefusingChart, "no decoder reads it"},
      {"stopped", Sound("stop.wav", 450), StoppingChart, "stopped"},
  };
  for (const Case& c : cases) {
    const std::string line = Add(c.File, c.Maker, &StopNow);
    EXPECT_EQ(0u, line.find("failed: " + c.Why)) << c.Name << ": " << line;
    EXPECT_EQ(std::string::npos, line.find('\n')) << c.Name;
    const std::string listing = Listing();
    EXPECT_TRUE(listing.empty() || listing == "music/\ntxt/\n") << c.Name << ":\n" << listing;
  }
}

TEST_F(SongAdding, FileDeletedWhileChartedIsAddedWhole) {
  DeletedWhileCharted = Sound("going.wav", 440, "Going");
  const std::string bytes = Slurp(DeletedWhileCharted);
  EXPECT_EQ("added Going", Add(DeletedWhileCharted, DeletingChart));
  EXPECT_FALSE(fs::exists(DeletedWhileCharted));
  EXPECT_EQ(bytes, Slurp(fs::path(Game) / "music" / "Going.wav"));
}

TEST_F(SongAdding, SeveralAtOnceIntoOneFolder) {
  constexpr int Count = 12;
  std::vector<std::string> files;
  for (int i = 0; i < Count; ++i)
    files.push_back(Sound("s" + std::to_string(i) + (i % 2 ? ".flac" : ".wav"), 200 + 10 * i, "Same"));
  files.push_back(files[0]);  // the same file twice at once is added once
  std::vector<std::string> lines(files.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < files.size(); ++i) threads.emplace_back([&, i] { lines[i] = Add(files[i]); });
  for (std::thread& thread : threads) thread.join();

  std::vector<std::string> added;
  for (const std::string& line : lines)
    if (line.rfind("added ", 0) == 0) added.push_back(line.substr(6));
  std::sort(added.begin(), added.end());
  std::vector<std::string> expected = {"Same"};
  for (int n = 2; n <= Count; ++n) expected.push_back("Same-" + std::to_string(n));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, added);
  // Each name has one sound, and nothing hidden is left.
  for (const std::string& name : added) {
    const fs::path music = fs::path(Game) / "music" / name;
    EXPECT_NE(fs::exists(music.string() + ".wav"), fs::exists(music.string() + ".flac")) << name;
  }
  const std::string listing = Listing();
  EXPECT_EQ(std::string::npos, listing.find("/.")) << listing;
}

TEST_F(SongAdding, FullDiskLeavesNothing) {
  fs::create_directories(Game);
  if (getuid() != 0 || mount("tmpfs", Game.c_str(), "tmpfs", 0, "size=32k") != 0)
    GTEST_SKIP() << "a small file system needs root";
  const std::string line = Add(Sound("big.wav", 440, "Big"));  // 44 KB
  const std::string midiLine = Add(Midi("tune.mid", "Tune"));
  const std::string listing = Listing();
  umount(Game.c_str());
  EXPECT_EQ(0u, line.find("failed: ")) << line;
  EXPECT_NE(std::string::npos, line.find("No space left")) << line;
  EXPECT_EQ(0u, midiLine.find("failed: ")) << midiLine;
  EXPECT_EQ("music/\ntxt/\n", listing);
}

// korundel-chart add as a player runs it, through a pipe.
struct ToolRun {
  int Exit = -1;
  std::string Err;
};

ToolRun RunTool(const std::string& environment, const std::string& arguments, const fs::path& err) {
  const std::string command = environment + " '" + KORUNDEL_CHART_TOOL + "' add " + arguments + " 2>'" +
                              err.string() + "' >/dev/null";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(err)};
}

TEST_F(SongAdding, ToolSaysEachFileAndEnds) {
  Midi("songs/one.mid", "One");
  Midi("songs/two.mid", "Two", 2, 64);
  File("songs/cover.mp3", "\x89PNG\r\n\x1A\n");
  const std::string in = "'" + (Root / "in" / "songs").string() + "'";
  fs::create_directories(Game);
  const fs::path err = Root / "err";
  ToolRun run = RunTool("", in + " --into '" + Game + "'", err);
  EXPECT_EQ(1, run.Exit);
  EXPECT_EQ("failed " + (Root / "in" / "songs" / "cover.mp3").string() +
                ": not an MP3 file: it is a PNG picture\nadded One\nadded Two\n2 added, 0 skipped, 1 failed\n",
            run.Err);

  run = RunTool("", "'" + (Root / "in" / "songs" / "one.mid").string() + "' --into '" + Game + "'", err);
  EXPECT_EQ(0, run.Exit);
  EXPECT_EQ("skipped " + (Root / "in" / "songs" / "one.mid").string() + ": same as One\n0 added, 1 skipped, 0 failed\n",
            run.Err);

  // Without --into: the player's own song folder, made as korundel --mine makes it.
  const std::string home = "XDG_DATA_HOME='" + (Root / "data").string() + "' XDG_CONFIG_HOME='" +
                           (Root / "config").string() + "'";
  run = RunTool(home, in, err);
  EXPECT_EQ(1, run.Exit);
  EXPECT_TRUE(fs::exists(Root / "data" / "korundel" / "txt" / "One.txt")) << run.Err;
  EXPECT_TRUE(fs::exists(Root / "data" / "korundel" / "txt" / "circuit.txt")) << "the demo songs";

  EXPECT_EQ(1, RunTool("", in + " --into '" + (Root / "nowhere").string() + "'", err).Exit);
  EXPECT_EQ("korundel-chart: " + (Root / "nowhere").string() + " is not a folder\n", Slurp(err));
}

TEST_F(SongAdding, ToolsAtOnceTakeNamesOfTheirOwn) {
  fs::create_directories(Game);
  std::vector<std::thread> runs;
  std::vector<int> exits(4);
  for (int i = 0; i < 4; ++i) {
    const std::string midi = Midi("m" + std::to_string(i) + ".mid", "Same", 2, 50 + 3 * i);
    runs.emplace_back([&, i, midi] {
      exits[i] = RunTool("", "'" + midi + "' --into '" + Game + "'", Root / ("err" + std::to_string(i))).Exit;
    });
  }
  for (std::thread& run : runs) run.join();
  EXPECT_EQ(std::vector<int>(4, 0), exits);
  EXPECT_EQ("music/\nmusic/.Same-2.mid\nmusic/.Same-3.mid\nmusic/.Same-4.mid\nmusic/.Same.mid\n"
            "music/Same-2.flac\nmusic/Same-3.flac\nmusic/Same-4.flac\nmusic/Same.flac\n"
            "txt/\ntxt/Same-2.txt\ntxt/Same-3.txt\ntxt/Same-4.txt\ntxt/Same.txt\n",
            Listing());
}

}  // namespace
