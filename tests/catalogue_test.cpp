// The song catalogue on real temporary folders: which entries become songs and in what order,
// base names, the 30-song bound, the title fitting, and the folder that can't be listed.
#include "scenes/title_fit.h"
#include "songs/catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "scenes/images_and_fonts.h"
#include "songs/chart_keys.h"
#include "tests/game_state_reset.h"
#include "tests/temp_game_folder.h"

namespace fs = std::filesystem;

namespace {

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    PlatformInit();
  }

  static void Write(const std::string& path, const std::string& bytes) {
    TempGameFolder::Write(path, bytes);
  }

  static std::string Names() {
    std::string s;
    for (const std::string& n : SongCatalogue.ChartFileNames) s += (s.empty() ? "" : " ") + n;
    return s;
  }

  TempGameFolder Folder;
};

TEST_F(CatalogueTest, FilesBecomeSongsInNameOrderFoldersAndHiddenOnesDoNot) {
  for (const char* name : {"b.txt", "A.txt", "a.txt", "C.txt", ".hidden.txt", "readme", "ab"})
    Write(std::string("txt/") + name, "x\n");
  fs::create_directory("txt/sub.txt");
  fs::create_directory_symlink(Folder.path() / "txt" / "sub.txt", "txt/link-to-folder");
  fs::create_symlink("/nonexistent", "txt/dangling.txt");
  Write("txt/locked.txt", "x\n");
  chmod("txt/locked.txt", 0444);
  BuildCatalogue(FitTitleFont);
  EXPECT_EQ("A.txt a.txt ab b.txt C.txt dangling.txt locked.txt readme", Names());
  EXPECT_EQ(8, SongCatalogue.SongCount);
}

TEST_F(CatalogueTest, BaseNameDropsTheLastFourBytesWhateverTheyAre) {
  const std::pair<const char*, const char*> cases[] = {
      {"song.txt", "song"}, {"SONG.TXT", "SONG"}, {".txt", ""}, {"abc", "abc"},
      {"", ""},             {"track1", "tr"},     {"a.b.c.txt", "a.b.c"},
  };
  for (const auto& [file, base] : cases) {
    SongRecord record;
    SetBaseName(record, file);
    EXPECT_EQ(base, record.BaseName) << file;
  }
}

TEST_F(CatalogueTest, EachSongGetsItsChartAndTitleFontAndItsSoundWhenFirstAskedFor) {
  Write("txt/one.TXT", "ignored: the chart is looked for with a lower-case .txt\n");
  Write("txt/one.txt", "First\n1 2 3\n100\nBASIC\n1,1\n");
  FakeSetMeasure([](const std::string&, int size) { return size * 6; });  // fits at 43
  FakeClearLog();
  BuildCatalogue(FitTitleFont);
  ASSERT_EQ(2, SongCatalogue.SongCount);
  EXPECT_EQ("one.TXT one.txt", Names()) << "same name but for case: byte order";
  for (int i = 0; i < 2; ++i) {
    const SongRecord& r = SongCatalogue.Records[i];
    EXPECT_EQ("one", r.BaseName);
    EXPECT_EQ("First", r.Title) << i;
    EXPECT_EQ(1, r.ChartCounts[Basic]);
    EXPECT_EQ(43, r.TitleFontSize);
    EXPECT_EQ(258, r.TitleWidth);
    EXPECT_EQ(0, r.SoundHandle) << "no MP3 is opened before it is needed";
  }
  const std::string face(FontFace);
  EXPECT_EQ("CreateFittedFontToHandle(" + face + ",First,45,261,-1,2,-1,-1,0)=2001 CreateFittedFontToHandle(" +
                face + ",First,45,261,-1,2,-1,-1,0)=2002",
            FakeLog("CreateFittedFontToHandle"));
  EXPECT_EQ("", FakeLog("LoadSoundFile"));
  EXPECT_EQ(2002, SongCatalogue.Records[1].TitleFont);

  std::filesystem::create_directory("music");
  Write("music/one.Ogg", "");  // its sound, found as the game looks for it (songs/song_sound.h)
  EXPECT_EQ(1001, SongSoundHandle(1));
  EXPECT_EQ(1001, SongSoundHandle(1));
  EXPECT_EQ(0, SongSoundHandle(2)) << "no such song";
  EXPECT_EQ("LoadSoundFile(music/one.Ogg,3,-1)=1001", FakeLog("LoadSoundFile")) << "opened once";
  EXPECT_EQ(1001, SongCatalogue.Records[1].SoundHandle);
}

// However many songs are previewed, only a few keep their MP3 open; the one used longest ago is
// closed first, and opened again when it is needed again.
TEST_F(CatalogueTest, OnlyTheSongsUsedLatestKeepTheirMp3Open) {
  MakeEmptyCatalogue(MaxOpenSongSounds + 2);
  for (int i = 0; i < SongCatalogue.SongCount; ++i) SongCatalogue.Records[i].BaseName = std::to_string(i);
  FakeFailLoadsOf("music/1.mp3");
  for (int i = 0; i < MaxOpenSongSounds + 1; ++i) SongSoundHandle(i);  // 1 fails: 0, 2, 3, 4 open
  SongSoundHandle(0);                                                  // 0 used again: 2 is oldest
  FakeClearLog();
  const int fifth = SongSoundHandle(MaxOpenSongSounds + 1);
  EXPECT_GT(fifth, 0);
  EXPECT_EQ("DeleteSound(1002)=0", FakeLog("DeleteSound"));
  EXPECT_EQ(0, SongCatalogue.Records[2].SoundHandle);
  EXPECT_EQ(-1, SongSoundHandle(1)) << "an MP3 that can't be had is not tried again";
  EXPECT_EQ("", FakeLog("LoadSoundFile(music/1"));
  EXPECT_GT(SongSoundHandle(2), fifth) << "opened anew";
  int open = 0;
  for (const SongRecord& record : SongCatalogue.Records) open += record.SoundHandle > 0;
  EXPECT_EQ(MaxOpenSongSounds, open);
}

// A folder made where file names match letter case aside: each chart is read under the name it
// has. (The MP3s, named "music/Song.mp3" and "music/other.mp3" here, are found the same way by
// the platform that opens them: regular_file_test.)
TEST_F(CatalogueTest, ChartsNamedInAnotherLetterCaseAreRead) {
  fs::create_directory("music");
  Write("txt/Song.TXT", "Song\n1 2 3\n0\nBASIC\n1,1\n");
  Write("music/Song.MP3", "");
  Write("txt/other.txt", "Other\n4 5 6\n0\nBASIC\n1,1\n2,2\n");
  Write("music/Other.mp3", "");
  BuildCatalogue(FitTitleFont);
  ASSERT_EQ("other.txt Song.TXT", Names());
  const SongRecord& other = SongCatalogue.Records[0];
  const SongRecord& song = SongCatalogue.Records[1];
  EXPECT_EQ("Other", other.Title);
  EXPECT_EQ(2, other.ChartCounts[Basic]);
  EXPECT_EQ("Song", song.Title);
  EXPECT_EQ(3, song.Levels[Extreme]);
  EXPECT_EQ(1, song.ChartCounts[Basic]);
}

TEST_F(CatalogueTest, MoreThanThirtyFilesGiveThirtySongs) {
  for (int i = 0; i < 35; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "txt/song%02d.txt", i);
    Write(name, "Song\n");
  }
  FakeFailLoadsOf("music/song00.mp3");
  BuildCatalogue(FitTitleFont);
  EXPECT_EQ(MaxSongs, SongCatalogue.SongCount);
  EXPECT_EQ(5, SongCatalogue.LeftOut);
  EXPECT_EQ(static_cast<size_t>(MaxSongs), SongCatalogue.ChartFileNames.size());
  EXPECT_EQ("song29.txt", SongCatalogue.ChartFileNames.back());
  EXPECT_EQ(-1, SongSoundHandle(0));
  EXPECT_EQ("song29", SongCatalogue.Records[29].BaseName);
  EXPECT_EQ(0, SongSoundHandle(30)) << "no record past the 30th is filled";
  int fits = 0;
  for (const std::string& call : FakeCalls()) fits += call.rfind("CreateFittedFontToHandle", 0) == 0;
  EXPECT_EQ(MaxSongs, fits);

  // Where every song is listed, all 35 are, none is fitted yet, and their notes are kept until
  // the chart keys are made from them.
  ResetGameState();
  PlatformInit();
  BuildCatalogue(FitTitleFont, {true});
  WaitForCatalogue();
  EXPECT_EQ(35, SongCatalogue.SongCount);
  EXPECT_EQ(0, SongCatalogue.LeftOut);
  EXPECT_EQ("song34", SongCatalogue.Records[34].BaseName);
  EXPECT_EQ("", FakeLog("CreateFittedFontToHandle"));
}

// Where every song is listed a song may sit in a pack, one folder down in "txt" and in "music";
// a game folder's list passes over folders as ever.
TEST_F(CatalogueTest, ALibrarysPacksAreListedAfterItsTopSongs) {
  fs::create_directories("txt/Pack/deeper");
  Write("txt/top.txt", "Top\n");
  Write("txt/Pack/one.txt", "One\n1 2 3\n0\nBASIC\n1,1\n");
  Write("txt/Pack/deeper/two.txt", "Two\n");
  BuildCatalogue(FitTitleFont, {true});
  WaitForCatalogue();
  EXPECT_EQ("top.txt Pack/one.txt", Names());
  const SongRecord& one = SongCatalogue.Records[1];
  EXPECT_EQ("Pack/one", one.BaseName);
  EXPECT_EQ("One", one.Title);
  EXPECT_EQ(1, one.Levels[Basic]);
  FakeClearLog();
  SongSoundHandle(1);
  EXPECT_EQ("LoadSoundFile(music/Pack/one.mp3,3,-1)=1001", FakeLog("LoadSoundFile"));

  ResetGameState();
  PlatformInit();
  BuildCatalogue(FitTitleFont);
  EXPECT_EQ("top.txt", Names());
}

// A library's charts are read in the background: each song's title, levels and chart keys come
// in, never its notes, which are read again for the song about to be played (as its chart is then,
// its keys made again, the song read before forgetting its own). A chart that can't be opened
// shows its file name, saying so, and can't be played.
TEST_F(CatalogueTest, ALibrarysChartsAreReadInTheBackgroundAndTheNotesOfTheSongPlayedAgain) {
  Write("txt/a.txt", "A\n1 2 3\n100\nBASIC\n1,1\n2,2\n");
  Write("txt/b.txt", "B\n4 5 6\n0\nBASIC\n3,3\n");
  for (const char* filler : {"f1", "f2", "f3", "f4", "f5"}) Write(std::string("txt/") + filler + ".txt", "F\n");
  Write("txt/g.txt", "G\n7 8 9\n0\nBASIC\n1,1\n");
  fs::create_directory_symlink("/nonexistent", "txt/z.txt");
  BuildCatalogue(FitTitleFont, {true});
  EXPECT_EQ(LibrarySongsReadAtStart, SongCatalogue.ReadCount) << "the first songs at once";
  EXPECT_EQ(ChartState::Unread, SongCatalogue.Records[7].Chart) << "the rest once the title shows";
  EXPECT_FALSE(CatalogueRead());
  WaitForCatalogue();
  EXPECT_TRUE(CatalogueRead());
  SongRecord& a = SongCatalogue.Records[0];
  SongRecord& b = SongCatalogue.Records[1];
  const SongRecord& g = SongCatalogue.Records[7];
  const SongRecord& z = SongCatalogue.Records[8];
  EXPECT_EQ("A", a.Title);
  EXPECT_EQ(3, a.Levels[Extreme]);
  EXPECT_EQ(ChartState::Read, a.Chart);
  EXPECT_EQ(0, a.ChartCounts[Basic]) << "no notes held";
  EXPECT_EQ("G", g.Title);
  EXPECT_EQ(9, g.Levels[Extreme]);
  EXPECT_EQ(ChartKeyOf(std::vector<int>{60}.data(), std::vector<int>{1}.data(), 1), g.ChartKeys[Basic]);
  EXPECT_EQ(0, g.ChartCounts[Basic]) << "no notes held";
  EXPECT_EQ("(can't be read) z.txt", z.Title);
  EXPECT_EQ(ChartState::Unreadable, z.Chart);

  const std::string listedKey = a.ChartKeys[Basic];
  Write("txt/a.txt", "A edited\n7 8 9\n250\nBASIC\n1.5,4\n");
  EXPECT_TRUE(ReadSongNotes(0));
  EXPECT_EQ(1, a.ChartCounts[Basic]);
  EXPECT_EQ(1.5, std::as_const(a).ChartTimes[Basic][0]);
  EXPECT_EQ(4, std::as_const(a).ChartLanes[Basic][0]);
  EXPECT_EQ(250, a.MusicDelay);
  EXPECT_EQ(ChartKeyOf(NotesOfSong(a, Basic)), a.ChartKeys[Basic]);
  EXPECT_NE(listedKey, a.ChartKeys[Basic]) << "the keys of the chart as it is now";
  EXPECT_EQ("A", a.Title) << "the list shows what it listed";
  EXPECT_EQ(1, a.Levels[Basic]);
  EXPECT_TRUE(ReadSongNotes(1));
  EXPECT_EQ(3.0, std::as_const(b).ChartTimes[Basic][0]);
  EXPECT_EQ(0.0, std::as_const(a).ChartTimes[Basic][0]) << "one song's notes at a time";
  EXPECT_FALSE(ReadSongNotes(8));
  fs::remove("txt/b.txt");
  EXPECT_FALSE(ReadSongNotes(1)) << "a chart deleted since it was listed";
  EXPECT_EQ(ChartState::Unreadable, b.Chart);
  EXPECT_EQ(0, b.ChartCounts[Basic]);

  // A game folder's songs are read at once, notes and keys, and kept.
  ResetGameState();
  PlatformInit();
  Write("txt/a.txt", "A\n1 2 3\n100\nBASIC\n1,1\n");
  BuildCatalogue(FitTitleFont);
  EXPECT_TRUE(CatalogueRead());
  EXPECT_TRUE(ReadSongNotes(0));
  EXPECT_EQ(1.0, std::as_const(SongCatalogue.Records[0]).ChartTimes[Basic][0]);
  EXPECT_EQ(ChartKeyOf(NotesOfSong(SongCatalogue.Records[0], Basic)), SongCatalogue.Records[0].ChartKeys[Basic]);
}

TEST_F(CatalogueTest, EmptyFolderLeavesEveryRecordUnfilled) {
  BuildCatalogue(FitTitleFont);
  EXPECT_EQ(0, SongCatalogue.SongCount);
  EXPECT_EQ(0, SongCatalogue.Records[0].SoundHandle);
  EXPECT_EQ("", SongCatalogue.Records[0].Title);
  EXPECT_EQ(0, SongCatalogue.Records[0].TitleFontSize);
}

TEST_F(CatalogueTest, TitleFitsTheLargestSizeAtMost261PixelsWide) {
  struct Case {
    const char* Name;
    int WidthAt45;  // the width grows by widthAt45 / 45 a size, rounded down
    int Size;
  };
  const Case cases[] = {
      {"exactly 261 at 45 fits", 261, 45},
      {"262 at 45 goes on to 44", 262, 44},
      {"wide title", 450, 26},
      {"too wide even at size 1", 1000000, 1},
  };
  for (const Case& c : cases) {
    FakeSetMeasure([&](const std::string&, int size) {
      return static_cast<int>(static_cast<long long>(c.WidthAt45) * size / 45);
    });
    SongRecord record;
    record.Title = "Title";
    FitTitleFont(record);
    EXPECT_EQ(c.Size, record.TitleFontSize) << c.Name;
    EXPECT_EQ(static_cast<int>(static_cast<long long>(c.WidthAt45) * c.Size / 45), record.TitleWidth)
        << c.Name;
  }
  FakeSetMeasure(nullptr);
  SongRecord empty;
  FitTitleFont(empty);
  EXPECT_EQ(45, empty.TitleFontSize);
  EXPECT_EQ(0, empty.TitleWidth);
}

TEST_F(CatalogueTest, PercentSignsInATitleAreMeasuredAsThemselves) {
  SongRecord record;
  record.Title = "100% %s %d";
  FakeClearLog();
  FitTitleFont(record);
  EXPECT_EQ(225, record.TitleWidth) << "10 bytes, 45 / 2 pixels each";
  // Where no fitted font can be had, the plain walk measures the title all the same.
  for (int i = 0; i < 40; ++i) CreateFontToHandle("x", 10, -1, 2, -1, -1, 0, -1);
  SongRecord noFont;
  noFont.Title = record.Title;
  FakeClearLog();
  FitTitleFont(noFont);
  EXPECT_EQ(-1, noFont.TitleFont);
  EXPECT_EQ(45, noFont.TitleFontSize);
  EXPECT_EQ("MeasureFormatWidth(100% %s %d)=225", FakeLog("MeasureFormatWidth"));
}

// The sizes may still be on their way when the catalogue is built; song select waits for them.
TEST_F(CatalogueTest, TitlesFittedInTheBackgroundAreReadOnceAllAreDone) {
  Write("txt/a.txt", "A title\n");
  Write("txt/b.txt", "Another title\n");
  FakeSetPendingFittedFonts(1);
  BuildCatalogue(FitTitleFont);
  EXPECT_EQ(0, SongCatalogue.Records[0].TitleFontSize);
  EXPECT_FALSE(FinishTitleFits());
  EXPECT_EQ(0, SongCatalogue.Records[1].TitleWidth);
  FakeSetPendingFittedFonts(0);
  EXPECT_TRUE(FinishTitleFits());
  EXPECT_EQ(45, SongCatalogue.Records[0].TitleFontSize);
  EXPECT_EQ(7 * 45 / 2, SongCatalogue.Records[0].TitleWidth);
  EXPECT_EQ(40, SongCatalogue.Records[1].TitleFontSize);
  EXPECT_EQ(13 * 40 / 2, SongCatalogue.Records[1].TitleWidth);
}

// In a long list titles are fitted as they come near the cursor, and fonts far from it are
// deleted, so the fonts stay bounded however far the cursor goes.
TEST_F(CatalogueTest, ALongListFitsTheTitlesNearTheCursorOnly) {
  for (int i = 0; i < 60; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "txt/song%02d.txt", i);
    Write(name, "Song " + std::to_string(i) + "\n");
  }
  BuildCatalogue(FitTitleFont, {true});
  WaitForCatalogue();
  auto fitted = [] {
    std::string songs;
    for (int i = 0; i < SongCatalogue.SongCount; ++i)
      if (SongCatalogue.Records[i].TitleFont != 0) songs += std::to_string(i) + " ";
    return songs;
  };
  KeepTitlesNear(0);
  EXPECT_EQ("0 1 2 3 4 ", fitted());
  EXPECT_EQ(45, SongCatalogue.Records[4].TitleFontSize);
  KeepTitlesNear(6);
  EXPECT_EQ("0 1 2 3 4 5 6 7 8 9 10 ", fitted()) << "none yet beyond eight songs away";
  FakeClearLog();
  KeepTitlesNear(40);
  EXPECT_EQ("36 37 38 39 40 41 42 43 44 ", fitted());
  int deleted = 0;
  for (const std::string& call : FakeCalls()) deleted += call.rfind("DeleteFontToHandle", 0) == 0;
  EXPECT_EQ(11, deleted) << "songs 0 to 10";
  for (int cursor = 0; cursor < 60; cursor += 3) KeepTitlesNear(cursor);
  int fonts = 0;
  for (const SongRecord& record : SongCatalogue.Records) fonts += record.TitleFont != 0;
  EXPECT_LE(fonts, 2 * TitlesKeptAround + 1);

  // A title still being fitted when its song is played is fitted there and then.
  FakeSetPendingFittedFonts(1);
  KeepTitlesNear(20);
  SongRecord& chosen = SongCatalogue.Records[20];
  EXPECT_EQ(0, chosen.TitleFontSize);
  FinishTitleFit(chosen);
  EXPECT_EQ(45, chosen.TitleFontSize);
  EXPECT_EQ(7 * 45 / 2, chosen.TitleWidth);
}

TEST_F(CatalogueTest, FolderThatCannotBeListedEndsTheProcessWithItsMessage) {
  const std::string out = (Folder.path() / "stdout.txt").string();
  EXPECT_EXIT(
      {
        if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
        ListChartFiles("no-such-folder/");
      },
      ::testing::ExitedWithCode(1), "");
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ("ファイル一覧を取得できませんでした\n", text.str());
}

}  // namespace
