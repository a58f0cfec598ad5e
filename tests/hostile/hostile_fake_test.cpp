// Whole runs through the real frame loop on the recording platform, with everything a player's
// folder can throw at the game: every load failing, song sounds the platform refuses, and a
// chart folder full of strange entries (a FIFO, a link to /dev/zero, a folder, an unreadable
// file, 100 MB without a line feed, a million lines, names no code page maps, 10,000 files).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/frame_pacer.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/play_state.h"
#include "scenes/select_scene.h"
#include "songs/catalogue.h"
#include "songs/chart_stream.h"
#include "tests/game_state_reset.h"
#include "tests/temp_game_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int FrameMs = 1000 / 60;

class HostileRunTest : public ::testing::Test {
 protected:
  // Everything a run leaves behind goes back to how a fresh process starts.
  static void ResetGame() {
    ResetGameState();
    FakeSetClock(1000);
  }

  // One frame of the real loop with exactly these keys down; false once the loop has ended.
  static bool Frame(std::initializer_list<int> keysDown = {}) {
    FakeReleaseAllKeys();
    for (int k : keysDown) FakeSetKey(k, true);
    FakeClearLog();
    return RunFrame();
  }

  // A key pressed for one frame and released in the next, so the next press counts again.
  static void Tap(int key) {
    ASSERT_TRUE(Frame({key}));
    ASSERT_TRUE(Frame());
  }

  // From the title to the play of the song under the cursor.
  static void TitleToPlay() {
    ASSERT_TRUE(Frame());
    ASSERT_EQ(SceneTitle, SceneId);
    Tap(KeyEnter);
    ASSERT_EQ(SceneSelect, SceneId);
    Tap(KeyEnter);
    ASSERT_EQ(ScenePlay, SceneId);
  }

  // Play frames until the result shows or maxFrames have run; the frames it took.
  static int PlayUntilResult(int maxFrames) {
    int frames = 0;
    while (SceneId == ScenePlay && frames < maxFrames) {
      EXPECT_TRUE(Frame());
      ++frames;
    }
    return frames;
  }

  // The play of a song without sound ends by itself once its delay has passed, the result shows,
  // Enter goes back to song select, and Esc ends the game.
  static void SilentPlayEndsAndTheRunGoesOn(int delayMs) {
    const int frames = PlayUntilResult(600);
    EXPECT_EQ(SceneResult, SceneId) << "the play did not end within 600 frames";
    EXPECT_GE(frames, delayMs / FrameMs - 1);
    EXPECT_LE(frames, delayMs / FrameMs + 3);
    ASSERT_TRUE(Frame());
    Tap(KeyEnter);
    EXPECT_EQ(SceneSelect, SceneId);
    ASSERT_TRUE(Frame());
    EXPECT_FALSE(Frame({KeyEsc}));
  }

  // Logged calls since the last frame (or clear) whose text starts with prefix.
  static int CallCount(const std::string& prefix) {
    int count = 0;
    for (const std::string& call : FakeCalls()) count += call.rfind(prefix, 0) == 0;
    return count;
  }

  TempGameFolder Folder;
};

// ---- every load failing ---------------------------------------------------------------------

TEST_F(HostileRunTest, EveryLoadFailingStillRunsTitleSelectPlayResultSelectAndEsc) {
  fs::create_directory("music");
  TempGameFolder::Write("txt/a.txt", "Alpha\n1 2 3\n200\nBASIC\n0,1\n0.5,5\nADVANCED\n0,2\nEXTREME\n0,3\n");
  TempGameFolder::Write("music/a.mp3", "not looked at: the platform refuses it");

  // A first start-up tells which pictures and sounds the game loads (a song's MP3 when it is
  // first previewed)...
  ResetGame();
  StartUp();
  SongSoundHandle(0);
  std::vector<std::string> paths;
  for (const std::string& call : FakeCalls()) {
    for (const char* load : {"LoadImageFile(", "LoadSoundFile("}) {
      if (call.rfind(load, 0) != 0) continue;
      const size_t from = std::strlen(load);
      paths.push_back(call.substr(from, call.find(',', from) - from));
    }
  }
  ASSERT_GE(paths.size(), 2u);

  // ...the second has every one of them fail, the font file and every font too.
  ResetGame();
  for (const std::string& path : paths) FakeFailLoadsOf(path);
  FakeSetFontFileFaces(0);
  PlatformInit();
  for (int i = 1; i < 40; ++i) CreateFontToHandle("taken", 10, -1, 2, -1, -1, 0, -1);
  FakeClearLog();
  StartUp();
  for (const std::string& call : FakeCalls()) {
    if (call.rfind("LoadImageFile(", 0) == 0 || call.rfind("LoadSoundFile(", 0) == 0 ||
        call.rfind("CreateFontToHandle(", 0) == 0) {
      EXPECT_EQ("=-1", call.substr(call.size() - 3)) << call;
    }
  }
  EXPECT_EQ(1, CallCount("ShowMessageBox(")) << "one message box, for the font file";
  ASSERT_EQ(1, SongCatalogue.SongCount);

  TitleToPlay();
  // No sound at all counts as silent: the play ends by itself once its 200 ms delay has passed.
  SilentPlayEndsAndTheRunGoesOn(200);
}

// ---- sound handles the platform refuses -----------------------------------------------------

TEST_F(HostileRunTest, RefusedSoundHandleIsASilentSongWhosePlayEndsAfterItsDelay) {
  // 4242 was never given out (a dropped one reads the same); -2 is no handle either. (0 is never
  // a handle: a song holds it until its MP3 is opened.) Each is a song without sound: its play
  // ends once its 200 ms delay has passed, and the run goes on.
  for (const int refused : {4242, -2}) {
    SCOPED_TRACE("sound handle " + std::to_string(refused));
    TempGameFolder::Write("txt/a.txt", "Alpha\n1 2 3\n200\nBASIC\n0,1\n0.5,5\n1,9\n");
    ResetGame();
    StartUp();
    ASSERT_EQ(1, SongCatalogue.SongCount);
    SongCatalogue.Records[0].SoundHandle = refused;

    TitleToPlay();
    SilentPlayEndsAndTheRunGoesOn(200);
  }
}

TEST_F(HostileRunTest, NoChartAtAllPlaysTheUnfilledRecordToItsResult) {
  // Only hidden entries: no song, yet Enter on song select plays the unfilled first record.
  TempGameFolder::Write("txt/.hidden.txt", "Hidden\n1 2 3\n0\nBASIC\n0,1\n");
  fs::create_directory("txt/.folder");
  ResetGame();
  StartUp();
  ASSERT_EQ(0, SongCatalogue.SongCount);
  TitleToPlay();
  SilentPlayEndsAndTheRunGoesOn(0);
  EXPECT_EQ(0, PlayState.Score);
}

// ---- a chart folder full of strange entries -------------------------------------------------

// Writes size bytes: the first fill bytes are c, the rest a hole that reads as zero bytes.
void WriteLongLine(const std::string& path, long long fill, long long size, char c) {
  std::ofstream out(path, std::ios::binary);
  const std::string block(1 << 20, c);
  for (long long written = 0; written < fill; written += static_cast<long long>(block.size()))
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  out.close();
  ASSERT_EQ(0, truncate(path.c_str(), size));
}

void MakeHostileChartFolder() {
  ASSERT_EQ(0, mkfifo("txt/fifo.txt", 0644));
  fs::create_symlink("/dev/zero", "txt/zero.txt");
  fs::create_directories("txt/dir.txt/inner.txt");
  TempGameFolder::Write("txt/locked.txt", "Locked\n1 2 3\n0\nBASIC\n0,1\n");
  ASSERT_EQ(0, chmod("txt/locked.txt", 0));
  // 100 MB without a line feed: more than the reader takes, in one line.
  WriteLongLine("txt/long.txt", MaxChartBytes + (1 << 20), 100'000'000, 'x');
  {
    std::string lines = "A Million Lines\n1 2 3\n0\nBASIC\n";
    char note[32];
    for (int i = 0; i < 1'000'000; ++i) {
      std::snprintf(note, sizeof note, "%d.%03d,%d\n", i / 1000, i % 1000, i % 9 + 1);
      lines += note;
    }
    TempGameFolder::Write("txt/lines.txt", lines);
  }
  TempGameFolder::Write("txt/\xff\xfe.txt", "\xff\xfe\xfd title\n1 2 3\n0\nBASIC\n0.5,1\nADVANCED\nEXTREME\n");
  TempGameFolder::Write("txt/\x81.txt", "lone lead byte \x81\n3 3 3\n0\nBASIC\n0.5,9\n");
  TempGameFolder::Write("txt/z%s%n%s%n.txt", "%s%n%s%n\n99999999999 -5 10\n-100\nBASIC\n0.5,99\n");
  TempGameFolder::Write("txt/ab", "Short\n1 1 1\n0\n");
  // 10,000 more, named to come last, so the strange ones above are among the 30 songs.
  char name[64];
  for (int i = 0; i < 10'000; ++i) {
    std::snprintf(name, sizeof name, "txt/\xff\xff%05d.txt", i);
    TempGameFolder::Write(name, "Filler\n1 2 3\n0\nBASIC\n1.0,5\n");
  }
}

TEST_F(HostileRunTest, HostileChartFolderGivesAtMostThirtySongsAndEveryOneOfThemPlays) {
  MakeHostileChartFolder();
  if (HasFatalFailure()) return;
  ResetGame();
  StartUp();  // must come back: nothing may block on the FIFO or read /dev/zero forever

  ASSERT_EQ(MaxSongs, SongCatalogue.SongCount);
  ASSERT_EQ(static_cast<size_t>(MaxSongs), SongCatalogue.ChartFileNames.size());
  for (const std::string& n : SongCatalogue.ChartFileNames) EXPECT_NE("dir.txt", n);
  for (const char* strange : {"fifo.txt", "zero.txt", "locked.txt", "long.txt", "lines.txt",
                              "\xff\xfe.txt", "\x81.txt", "z%s%n%s%n.txt", "ab"}) {
    EXPECT_NE(SongCatalogue.ChartFileNames.end(),
              std::find(SongCatalogue.ChartFileNames.begin(), SongCatalogue.ChartFileNames.end(), strange))
        << strange << " is not among the songs";
  }
  for (int i = 0; i < SongCatalogue.SongCount; ++i) {
    const SongRecord& song = SongCatalogue.Records[i];
    EXPECT_LE(song.Title.size(), MaxChartLineBytes) << SongCatalogue.ChartFileNames[i];
    for (int d : {Basic, Advanced, Extreme}) {
      EXPECT_GE(song.ChartCounts[d], 0) << SongCatalogue.ChartFileNames[i];
      EXPECT_LE(song.ChartCounts[d], MaxChartNotes) << SongCatalogue.ChartFileNames[i];
    }
  }

  // Every song in turn: chosen on song select, played for two seconds, its sound ended by hand,
  // the result, and back to song select.
  ASSERT_TRUE(Frame());
  Tap(KeyEnter);
  ASSERT_EQ(SceneSelect, SceneId);
  for (int i = 0; i < SongCatalogue.SongCount; ++i) {
    SCOPED_TRACE("song " + std::to_string(i) + ": " + SongCatalogue.ChartFileNames[i]);
    if (i > 0) Tap(KeyDown);
    ASSERT_EQ(i, SongCursor);
    Tap(KeyEnter);
    ASSERT_EQ(ScenePlay, SceneId);
    for (int f = 0; f < 120; ++f) ASSERT_TRUE(Frame());
    ASSERT_EQ(ScenePlay, SceneId);
    FakeSetSoundState(SongCatalogue.Records[i].SoundHandle, 0);
    ASSERT_TRUE(Frame());
    ASSERT_EQ(SceneResult, SceneId);
    Tap(KeyEnter);
    ASSERT_EQ(SceneSelect, SceneId);
  }
  EXPECT_FALSE(Frame({KeyEsc}));
}

}  // namespace
