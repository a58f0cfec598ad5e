// Songs dropped on the window, on the recording platform: the progress drawn, each new song listed
// in its place and the first selected unless the player moved, the line where the game plays
// another folder, a drop during a play held until song select, and what failed said.
#include "scenes/song_drop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/frame_loop.h"
#include "scenes/images_and_fonts.h"
#include "scenes/song_list.h"
#include "scenes/title_fit.h"
#include "settings/library_settings.h"
#include "tests/game_state_reset.h"
#include "tests/zip_writer.h"

namespace {

namespace fs = std::filesystem;

// The test's adder: a file named NAME.EXT becomes txt/NAME.txt (titled NAME, one note) and
// music/NAME.wav at once; "fail.*" fails, and while Gate is shut each file waits for it (or the
// stop) after Entered is set.
std::atomic<bool> Gate{true};
std::atomic<int> Entered{0};

AddedSong FakeAdd(const std::string& folder, const std::string& file, const std::atomic<bool>* stop) {
  ++Entered;
  while (!Gate && !*stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (*stop) return {AddOutcome::Failed, "", "given up"};
  const std::string name = fs::path(file).stem().string();
  if (name == "fail") return {AddOutcome::Failed, "", "no audio in it"};
  std::ofstream(folder + "/txt/" + name + ".txt") << name << "\n1 2 3\n0\nBASIC\n1,1\n";
  std::ofstream(folder + "/music/" + name + ".wav") << "RIFF";
  return {AddOutcome::Added, name, ""};
}

// The test's importer: each chart file of a source (or an archive) becomes txt/PACK/NAME.txt,
// titled NAME, with a line of what changed; Imported says what it was given.
std::string Imported;
std::vector<ImportedSong> FakeImport(const std::string& folder, const ImportSource& source, const std::atomic<bool>*) {
  Imported += fs::path(source.Path).filename().string() + ":";
  std::vector<ImportedSong> songs;
  std::vector<std::string> names = source.Charts;
  if (source.Archive()) names.push_back(source.Path);
  for (const std::string& name : names) {
    const std::string stem = fs::path(name).stem().string();
    Imported += " " + stem;
    fs::create_directories(folder + "/txt/" + source.Pack);
    std::ofstream(folder + "/txt/" + source.Pack + "/" + stem + ".txt") << stem << "\n1 2 3\n0\nBASIC\n1,1\n";
    songs.push_back({AddOutcome::Added, source.Pack + "/" + stem, name, "", {"1 note moved"}});
  }
  Imported += "\n";
  return songs;
}

class SongDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    Gate = true;
    Entered = 0;
    SetSongAdder(FakeAdd);
    SetSongImporter(FakeImport);
    Imported.clear();
    Previous = fs::current_path();
    if (const char* data = getenv("XDG_DATA_HOME")) PreviousData = data;
    Root = fs::temp_directory_path() / ("korundel-drop-" + std::to_string(getpid()));
    fs::remove_all(Root);
    for (const char* folder : {"data/korundel/txt/Pack", "data/korundel/music", "other/txt", "dropped"})
      fs::create_directories(Root / folder);
    Mine = Root / "data/korundel";
    setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
    // Two songs at the top of txt, one in a pack after them.
    for (const char* name : {"b", "d", "Pack/p"})
      std::ofstream(Mine / "txt" / (std::string(name) + ".txt")) << fs::path(name).filename().string() << "\n1 2 3\n0\nBASIC\n1,1\n";
  }

  void TearDown() override {
    StopSongDrops();
    SetSongAdder(nullptr);
    SetSongImporter(nullptr);
    fs::current_path(Previous);
    setenv("XDG_DATA_HOME", PreviousData.c_str(), 1);
    fs::remove_all(Root);
  }

  // The game starts in folder, as the frame loop starts it, and song select shows.
  static void Play(const fs::path& folder) {
    fs::current_path(folder);
    PlatformInit();
    LoadImages();
    LoadFonts();
    BuildCatalogue(FitTitleFont, {ListsAllSongs(SongListRule::FolderDefault, ".")});
    WaitForCatalogue();
    SceneId = SceneSelect;
  }

  void Drop(std::initializer_list<const char*> names) {
    std::vector<std::string> paths;
    for (const char* name : names) {
      paths.push_back((Root / "dropped" / name).string());
      if (!fs::exists(paths.back())) std::ofstream(paths.back()) << "RIFF";
    }
    FakeDropFiles(paths);
  }

  static void Frame(std::initializer_list<int> keysDown = {}) {
    FakeReleaseAllKeys();
    for (int k : keysDown) FakeSetKey(k, true);
    FakeClearLog();
    RunFrame();
  }

  // Waits for the adding thread to finish what it was handed, then the frame that takes it in.
  static void FrameOnceAdded() {
    WaitForSongDrops();
    Frame();
  }

  // The songs as listed, by title.
  static std::string Listed() {
    std::string titles;
    for (int p = 0; p < ListedCount(); ++p) titles += SongCatalogue.Records[ListedSong(p)].Title;
    return titles;
  }
  static std::string Current() { return SongCatalogue.Records[SongCursor].Title; }

  static void WaitUntilEntered(int files) {
    for (int i = 0; i < 5000 && Entered < files; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(files, Entered);
  }

  fs::path Previous, Root, Mine;
  std::string PreviousData;
};

TEST_F(SongDropTest, ADropShowsItsProgressListsEachNewSongInItsPlaceAndSelectsTheFirst) {
  Play(Mine);
  Frame();
  ASSERT_EQ("b", Current());
  Gate = false;
  testing::internal::CaptureStderr();
  Drop({"c.ogg", "fail.mp3", "a.flac", "z.opus"});
  Frame();
  WaitUntilEntered(1);
  Frame();
  EXPECT_NE("", FakeLog("DrawTextWithFont(24,66,charting 1 of 4: c.ogg,"));
  Gate = true;
  FrameOnceAdded();
  EXPECT_EQ("abcdzp", Listed()) << "in name order among the top songs, before the packs";
  EXPECT_EQ("c", Current()) << "the first song ready, the player not having moved";
  EXPECT_NE("", FakeLog("DrawTextWithFont(24,86,fail.mp3: no audio in it,"));
  EXPECT_EQ("", FakeLog("DrawTextWithFont(24,66")) << "nothing left to add";
  EXPECT_EQ("korundel: fail.mp3: no audio in it\n", testing::internal::GetCapturedStderr());
  Frame({KeyDown});
  Frame();
  EXPECT_EQ("d", Current()) << "the new song moved from like any other";
}

TEST_F(SongDropTest, APlayerWhoMovedSinceTheDropStaysWhereTheyAre) {
  Play(Mine);
  Frame();
  Gate = false;
  Drop({"a.wav"});
  Frame();
  Frame({KeyDown});
  Frame();
  ASSERT_EQ("d", Current());
  Gate = true;
  FrameOnceAdded();
  EXPECT_EQ("abdp", Listed());
  EXPECT_EQ("d", Current());
}

TEST_F(SongDropTest, ANewSongTheSearchFindsIsListedAndSelected) {
  Play(Mine);
  Frame({KeyF3});
  FakeType("zz");
  Frame();
  ASSERT_EQ("", Listed());
  Drop({"zz.wav", "b2.wav"});
  Frame();
  FrameOnceAdded();
  EXPECT_EQ("zz", Listed());
  EXPECT_EQ("zz", Current());
}

TEST_F(SongDropTest, InAnotherGameFolderALineSaysWhereSongsGoAndNothingIsWritten) {
  std::ofstream(Root / "other/txt/x.txt") << "x\n1 2 3\n0\nBASIC\n1,1\n";
  Play(Root / "other");
  testing::internal::CaptureStderr();
  Drop({"a.wav"});
  Frame();
  FrameOnceAdded();
  const std::string line = "Songs are added to " + Mine.string() + ": play them with korundel --mine";
  EXPECT_NE("", FakeLog("DrawTextWithFont(24,86," + line + ","));
  EXPECT_EQ("korundel: " + line + "\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(0, Entered) << "no file added";
  EXPECT_EQ("x", Listed());
  EXPECT_EQ(1, std::distance(fs::directory_iterator(Root / "other/txt"), {}));
  EXPECT_EQ(3, std::distance(fs::directory_iterator(Mine / "txt"), {}));
}

TEST_F(SongDropTest, ADropDuringAPlayWaitsUntilSongSelect) {
  Play(Mine);
  Frame();
  Frame({KeyEnter});
  ASSERT_EQ(ScenePlay, SceneId);
  Drop({"a.wav"});
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(0, Entered) << "held while the play runs";
  SceneId = SceneSelect;  // as the result screen leaves
  Frame();
  FrameOnceAdded();
  EXPECT_EQ("abdp", Listed());
  EXPECT_EQ("a", Current());
}

TEST_F(SongDropTest, TheGameEndsWithoutWaitingForTheFileUnderWay) {
  Play(Mine);
  Gate = false;
  Drop({"a.wav", "c.wav"});
  Frame();
  WaitUntilEntered(1);
  StopSongDrops();  // returns only once the adder has given up
  EXPECT_EQ(1, Entered) << "the next file is never begun";
  EXPECT_FALSE(fs::exists(Mine / "txt/a.txt"));
}

TEST_F(SongDropTest, ChartsArchivesAndFoldersOfThemAreImportedIntoPacks) {
  for (const char* file : {"Song Folder/hard.osu", "Song Folder/easy.osu", "Song Folder/audio.mp3"}) {
    fs::create_directories((Root / "dropped" / file).parent_path());
    std::ofstream(Root / "dropped" / file) << "x";
  }
  Play(Mine);
  Frame();
  testing::internal::CaptureStderr();
  Drop({"c.wav", "Song Folder", "set.osz"});
  Frame();
  FrameOnceAdded();
  EXPECT_EQ("Song Folder: easy hard\nset.osz: set\n", Imported) << "the folder's charts together";
  EXPECT_EQ(1, Entered) << "c.wav alone is added: the chart folder's sound is its charts'";
  EXPECT_EQ("bcdpseteasyhard", Listed()) << "each pack after the top songs, in name order";
  EXPECT_EQ("easy", Current()) << "the drop's first new song";
  EXPECT_EQ("korundel: Song Folder/easy: 1 note moved\nkorundel: Song Folder/hard: 1 note moved\n"
            "korundel: set/set: 1 note moved\n",
            testing::internal::GetCapturedStderr());
}

// The real importer: an osu! archive dropped becomes a song of its own pack, listed there.
TEST_F(SongDropTest, AnOszDroppedIsImportedIntoItsPackAndListed) {
  SetSongImporter(nullptr);
  std::string chart = "osu file format v14\n[General]\nAudioFilename: audio.ogg\nMode: 3\n[Metadata]\nTitle:Song\n"
                      "Artist:Art\nVersion:Hard\n[Difficulty]\nCircleSize:4\n[HitObjects]\n";
  for (int i = 0; i < 20; ++i) chart += std::to_string(64 + 128 * (i % 4)) + ",192," + std::to_string(1000 + 300 * i) + ",1,0\n";
  ASSERT_TRUE(WriteZip((Root / "dropped/Set.osz").string(), {{"audio.ogg", "OggS\x01 a stand-in"}, {"a [Hard].osu", chart}}));
  Play(Mine);
  Frame();
  testing::internal::CaptureStderr();
  Drop({"Set.osz"});
  Frame();
  FrameOnceAdded();
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("korundel: Set/Art - Song: Extreme: "))
      << "what the import changed";
  EXPECT_EQ("bdpArt - Song", Listed());
  EXPECT_EQ("Art - Song", Current());
  EXPECT_TRUE(fs::exists(Mine / "music/Set/Art - Song.ogg"));
  ASSERT_TRUE(ReadSongNotes(SongCursor));
  EXPECT_EQ(20, SongCatalogue.Records[SongCursor].ChartCounts[Extreme]) << "its chart read as the game reads it";
}

// The real adder: a file it can't take is said, and what the folder holds stays as it was.
TEST_F(SongDropTest, AFileThatCantBeAddedIsSaidAndOverwritesNothing) {
  SetSongAdder(nullptr);
  std::ofstream(Root / "dropped/b.mp3") << "\x89PNG\r\n\x1a\n";
  Play(Mine);
  testing::internal::CaptureStderr();
  Drop({"b.mp3"});
  Frame();
  FrameOnceAdded();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, said.find("b.mp3")) << said;
  EXPECT_NE("", FakeLog("DrawTextWithFont(24,86,")) << "the line on screen";
  EXPECT_EQ("bdp", Listed());
  std::stringstream chart;
  chart << std::ifstream(Mine / "txt/b.txt").rdbuf();
  EXPECT_EQ("b\n1 2 3\n0\nBASIC\n1,1\n", chart.str());
  EXPECT_EQ(3, std::distance(fs::directory_iterator(Mine / "txt"), {}));
  EXPECT_TRUE(fs::is_empty(Mine / "music"));
}

}  // namespace
