// Importing other games' charts, in real folders of a temporary folder of the test's own: the
// archives' hostile names and sizes, where each source's songs go (packs), songs added with their
// chart given and skipped the second time, and what a song's charts make once read and converted.
// Charts, sounds and archives are written by the test.
#include "charting/chart_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "charting/zip_archive.h"
#include "tests/zip_writer.h"

namespace fs = std::filesystem;

namespace {

class ChartImport : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("korundel-import-" + std::to_string(getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "game/txt");
    fs::create_directories(Root / "from");
    Game = (Root / "game").string();
  }
  void TearDown() override { fs::remove_all(Root); }

  // Writes a file under from/ with these bytes, making its folders; its whole path.
  std::string Write(const std::string& relative, const std::string& bytes) {
    const fs::path path = Root / "from" / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string Zip(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = (Root / "from" / relative).string();
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(WriteZip(path, entries));
    return path;
  }

  // Every file under the test's folder but the sources, relative to it, in name order: "game/txt/P/a.txt ...".
  std::string Written() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Root))
      if (!entry.is_directory() && entry.path().string().find("/from/") == std::string::npos)
        files.push_back(fs::relative(entry.path(), Root).string());
    std::sort(files.begin(), files.end());
    std::string text;
    for (const std::string& file : files) text += (text.empty() ? "" : " ") + file;
    return text;
  }

  static std::string Lines(const std::vector<ImportedSong>& songs) {
    std::string text;
    for (const ImportedSong& song : songs) {
      const char* outcome = song.Outcome == AddOutcome::Added ? "added" : song.Outcome == AddOutcome::Skipped ? "skipped" : "failed";
      text += std::string(outcome) + " " + (song.Outcome == AddOutcome::Added ? song.Name : song.Why) + "\n";
    }
    return text;
  }

  fs::path Root;
  std::string Game;
};

// An Ogg file's first bytes: enough for the import, which copies a song's sound as it is.
const std::string OggSound = std::string("OggS\0\x02", 6) + std::string(200, 'o');

TEST_F(ChartImport, ArchiveEntriesThatWouldClimbOutAreRefusedOneLineEach) {
  const std::string osz = Zip("bad.osz", {{"../x.ogg", OggSound},
                                          {"/etc/x.ogg", OggSound},
                                          {"C:x.ogg", OggSound},
                                          {"d:\\x.ogg", OggSound},
                                          {"a\\..\\..\\x.ogg", OggSound},
                                          {"sub/./../../y.ogg", OggSound},
                                          {"sub\\in.ogg", OggSound},
                                          {"./sub/../ok.ogg", OggSound},
                                          {"folder/", ""}});
  ZipArchive archive;
  std::vector<std::string> problems;
  std::string error;
  ASSERT_TRUE(OpenZipArchive(osz, archive, problems, error)) << error;
  std::string kept;
  for (const ZipEntry& entry : archive.Entries) kept += entry.Name + " ";
  EXPECT_EQ("sub/in.ogg ", kept) << "a backslash is a separator; any part that climbs is refused";
  ASSERT_EQ(7u, problems.size());
  EXPECT_EQ("the entry ../x.ogg is refused: it would be unpacked outside its folder", problems[0]);
  for (const std::string& problem : problems) EXPECT_NE(std::string::npos, problem.find("is refused")) << problem;

  const std::vector<ImportedSong> songs = ImportSongs(Game, {osz, {}, "P"});
  EXPECT_EQ(8u, songs.size()) << "a line for each entry refused, and one saying the archive holds no charts";
  EXPECT_EQ("failed it holds no charts\n", Lines({songs.back()}));
  EXPECT_EQ("", Written()) << "nothing unpacked stays, nothing lands outside the game folder";
}

TEST_F(ChartImport, ArchivesThatWouldUnpackTooLargeAreRefusedWhole) {
  // A bomb by ratio: 20 MB of zeros packs to some 20 KB.
  const std::string bomb = Zip("bomb.osz", {{"a.osu", "x"}, {"zeros.wav", std::string(20 << 20, '\0')}});
  // An entry that claims 4 GB: a small archive with its sizes written over.
  std::string bytes;
  {
    const std::string small = Zip("small.zip", {{"big.ogg", OggSound}});
    std::stringstream read;
    read << std::ifstream(small, std::ios::binary).rdbuf();
    bytes = read.str();
    for (const char* header : {"PK\x01\x02", "PK\x03\x04"}) {
      const size_t at = bytes.find(header);
      ASSERT_NE(std::string::npos, at);
      bytes.replace(at + (header[2] == 1 ? 24 : 22), 4, "\xF0\xFF\xFF\xFF", 4);
    }
  }
  const std::string claims = Write("claims.qp", bytes);
  const struct {
    std::string Path, Line;
  } cases[] = {
      {bomb, "refused: it would unpack to more than 100 times its size"},
      {claims, "refused: it would unpack to more than 2 GB"},
      {Write("text.osz", "no archive"), "not a zip archive that can be read: Not a zip archive"},
  };
  for (const auto& c : cases) {
    const std::vector<ImportedSong> songs = ImportSongs(Game, {c.Path, {}, "P"});
    ASSERT_EQ(1u, songs.size()) << c.Path;
    EXPECT_EQ("failed " + c.Line + "\n", Lines(songs)) << c.Path;
    EXPECT_EQ(c.Path, songs[0].From);
  }
  EXPECT_EQ("", Written());
}

TEST_F(ChartImport, EachSourceGoesToThePackOfWhatWasGiven) {
  Write("My Pack/one/a.osu", "");
  Write("My Pack/one/b.osu", "");
  Write("My Pack/one/audio.mp3", "");
  Write("My Pack/two/x.ssc", "");
  Write("My Pack/two/x.sm", "");
  Zip("My Pack/three.osz", {{"a.osu", ""}});
  Write("loose/c.bms", "");
  Write("loose/d.pme", "");
  Zip("Best: of.qp", {{"a.qua", ""}});
  const std::string from = (Root / "from").string() + "/";
  const auto sources = [&](const std::vector<std::string>& paths, const std::string& pack) {
    std::vector<std::string> given;
    for (const std::string& path : paths) given.push_back(from + path);
    std::vector<std::string> problems;
    std::string text;
    for (const ImportSource& source : ImportSourcesIn(given, pack, 1000, problems)) {
      text += fs::relative(source.Path, from).string() + ":";
      for (const std::string& chart : source.Charts) text += " " + chart;
      text += " -> " + source.Pack + "\n";
    }
    for (const std::string& problem : problems) text += problem.substr(problem.rfind('/') + 1) + "\n";
    return text;
  };
  EXPECT_EQ("My Pack/one: a.osu b.osu -> My Pack\n"
            "My Pack/three.osz: -> My Pack\n"
            "My Pack/two: x.sm x.ssc -> My Pack\n",
            sources({"My Pack"}, ""));
  EXPECT_EQ("loose: c.bms -> loose\nBest: of.qp: -> Best_ of\n", sources({"loose/c.bms", "Best: of.qp"}, ""));
  EXPECT_EQ("loose: c.bms -> a_b\n", sources({"loose/c.bms"}, "a/b"));
  EXPECT_EQ("d.pme: not a chart file or an archive of charts the game takes "
            "(.osz .qp .osu .qua .sm .ssc .bms .bme .bml .pms .bmson)\n",
            sources({"loose/d.pme"}, ""));
}

TEST(CommonTitle, ATrailingDifficultyIsLeftOut) {
  const struct {
    const char* Title;
    const char* Common;
  } cases[] = {
      {"Song [Another]", "Song"},     {"Song (HYPER)", "Song"},        {"Song -EX-", "Song"},
      {"Song <7keys>", "Song"},       {"Song 【SP】", "Song"},         {"Song another", "Song"},
      {"Song-Insane", "Song"},        {"Song  [NORMAL]  ", "Song"},    {"[Another]", "[Another]"},
      {"Mr. Another", "Mr."},         {"Song (feat. Someone)", "Song"}, {"Plain", "Plain"},
      {"Ever-more", "Ever-more"},     {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Common, CommonTitle(c.Title)) << c.Title;
}

TEST_F(ChartImport, MadeSongsLandInTheirPackNamedAndSkippedTheSecondTime) {
  const std::string chart = "Artist - Song\n1 2 3\n0\nBASIC\n1.000,1\nADVANCED\n1.000,2\nEXTREME\n1.000,3\n";
  const std::string sound = Write("s/audio.ogg", OggSound);
  const std::string other = Write("s/other.ogg", OggSound + "x");
  int made = 0;
  const auto mix = [&](const std::string& path, std::string&) {
    ++made;
    std::ofstream(path, std::ios::binary) << "fLaC" << std::string(100, 'f');
    return true;
  };
  const auto add = [&](const std::string& pack, const std::string& text, const std::string& file, bool mixed = false) {
    MadeSong song;
    song.Pack = pack;
    song.Title = "Artist - Song";
    song.Chart = text;
    song.SoundFile = mixed ? "" : file;
    if (mixed) song.MakeSound = mix;
    const AddedSong added = AddMadeSong(Game, song);
    return std::string(added.Outcome == AddOutcome::Added ? "added " : added.Outcome == AddOutcome::Skipped ? "skipped " : "failed ") +
           added.Name + (added.Why.empty() ? "" : ": " + added.Why);
  };
  EXPECT_EQ("added P/Artist - Song", add("P", chart, sound));
  EXPECT_EQ("skipped P/Artist - Song: same as P/Artist - Song", add("P", chart, sound)) << "same chart, same sound";
  EXPECT_EQ("added P/Artist - Song-2", add("P", chart, other)) << "another sound";
  EXPECT_EQ("added P/Artist - Song-3", add("P", chart + "1.500,4\n", sound)) << "another chart";
  EXPECT_EQ("added Q/Artist - Song", add("Q", chart, sound)) << "another pack";
  EXPECT_EQ("added P/Artist - Song-4", add("P", chart + "2.000,4\n", "", true));
  EXPECT_EQ(1, made);
  EXPECT_EQ("skipped P/Artist - Song-4: same as P/Artist - Song-4", add("P", chart + "2.000,4\n", "", true));
  EXPECT_EQ(2, made) << "a mix is made to be compared only where the chart is the same";
  EXPECT_EQ("failed : its sound missing.ogg is missing", add("P", chart, Write("s/x", "") + "/../missing.ogg"));
  EXPECT_EQ("failed : its sound x.mp4 is of no kind the game plays (.mp3, .ogg, .opus, .flac, .wav)",
            add("P", chart, Write("s/x.mp4", OggSound)));
  EXPECT_EQ("game/music/P/Artist - Song-2.ogg game/music/P/Artist - Song-3.ogg game/music/P/Artist - Song-4.flac "
            "game/music/P/Artist - Song.ogg game/music/Q/Artist - Song.ogg "
            "game/txt/P/Artist - Song-2.txt game/txt/P/Artist - Song-3.txt game/txt/P/Artist - Song-4.txt "
            "game/txt/P/Artist - Song.txt game/txt/Q/Artist - Song.txt",
            Written()) << "nothing hidden left behind";
  std::stringstream kept;
  kept << std::ifstream(Root / "game/txt/P/Artist - Song.txt").rdbuf();
  EXPECT_EQ(chart, kept.str());
}

}  // namespace
