// Importing other games' charts, in real folders of a temporary folder of the test's own: the
// archives' hostile names and sizes, where each source's songs go (packs), songs added with their
// chart given and skipped the second time, and what a song's charts make once read and converted.
// Charts, sounds and archives are written by the test.
#include "charting/chart_import.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "charting/zip_archive.h"
#include "tests/zip_writer.h"

namespace fs = std::filesystem;

namespace {

// Gives a test its own tree under the system's temporary folder: game/ takes what an import
// writes, from/ holds the sources. The process id in the name keeps test processes running side by
// side apart. Tests of one process share the name and run one after another, so SetUp and TearDown
// both clear the tree.
class ChartImport : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("korundel-import-" + std::to_string(getpid()));
    // A run that was killed may have left a folder with the same process id. Its files would show
    // up in Written() and make songs count as already there, so the folder goes before it is made
    // anew.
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
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes are in the file before its path is returned. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // Packs the entries, pairs of name and bytes, in the order given. A failed write is reported but
  // the path is returned all the same, so the test goes on and its later checks show what
  // followed.
  std::string Zip(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = (Root / "from" / relative).string();
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(WriteZip(path, entries));
    return path;
  }

  // Every file under the test's folder but the sources, relative to it, in name order: "game/txt/P/a.txt ...".
  std::string Written() const {
    // Gathers files and passes folders over, so an empty folder left behind doesn't appear. An
    // import that wrote nothing gives "", which the refusal tests compare with.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Root))
      if (!entry.is_directory() && entry.path().string().find("/from/") == std::string::npos)
        files.push_back(fs::relative(entry.path(), Root).string());
    // A folder is walked in no set order, so the names are sorted to make one comparable text. The
    // order is by bytes: '-' comes before '.', which puts "Song-2.ogg" ahead of "Song.ogg" in the
    // expected lists.
    std::sort(files.begin(), files.end());
    std::string text;
    for (const std::string& file : files) text += (text.empty() ? "" : " ") + file;
    return text;
  }

  // The text of a file under the test's folder.
  std::string Read(const std::string& relative) const {
    // A file that can't be opened gives "" like an empty one, so a missing song shows as a failed
    // comparison and not as an exception.
    std::stringstream text;
    text << std::ifstream(Root / relative, std::ios::binary).rdbuf();
    return text.str();
  }

  // Imports every source paths name (each given from from/) into the game folder.
  std::vector<ImportedSong> Import(const std::vector<std::string>& paths) {
    // Problems met while looking for sources become test failures, each with its own line. A test
    // that expects such problems has to call ImportSourcesIn itself, as the one on packs does.
    std::vector<std::string> given, problems;
    for (const std::string& path : paths) given.push_back((Root / "from" / path).string());
    std::vector<ImportedSong> songs;
    // The songs come out source by source, each source's in the order ImportSongs gives them; the
    // expected texts of Lines rely on that order.
    for (const ImportSource& source : ImportSourcesIn(given, "", 1000, problems))
      for (ImportedSong& song : ImportSongs(Game, source)) songs.push_back(std::move(song));
    for (const std::string& problem : problems) ADD_FAILURE() << problem;
    return songs;
  }

  // Puts each result on a line of its own, so a whole import is compared as one text. An added
  // song shows its name, the others the reason: "added P/Art - Song" against "skipped same as
  // P/Art - Song".
  static std::string Lines(const std::vector<ImportedSong>& songs) {
    std::string text;
    for (const ImportedSong& song : songs) {
      const char* outcome = song.Outcome == AddOutcome::Added ? "added" : song.Outcome == AddOutcome::Skipped ? "skipped" : "failed";
      text += std::string(outcome) + " " + (song.Outcome == AddOutcome::Added ? song.Name : song.Why) + "\n";
    }
    return text;
  }

  // Holds both game/ and from/. Written() and Read() name files relative to it, so their paths
  // begin with "game/".
  fs::path Root;
  std::string Game;
};

// An Ogg file's first bytes: enough for the import, which copies a song's sound as it is.
const std::string OggSound = std::string("OggS\0\x02", 6) + std::string(200, 'o');

// An osu!mania chart of 4 keys, its notes every 250 ms from 1 s, a column after another.
std::string Osu(const std::string& version, int notes, const std::string& audio = "audio.ogg") {
  // A beat of 250 ms is 240 BPM, so the notes fall one to a beat. The file's last field of a note,
  // after "0:0:0:0:", is empty; the test of the silent sound puts a sample's name there.
  std::string text = "osu file format v14\n[General]\nAudioFilename: " + audio +
                     "\nMode: 3\n[Metadata]\nTitle:Song\nArtist:Art\nVersion:" + version +
                     "\n[Difficulty]\nCircleSize:4\n[TimingPoints]\n1000,250,4,2,0,50,1,0\n[HitObjects]\n";
  // osu!mania finds the column from x on a field 512 wide, so four keys have their middles at 64,
  // 192, 320 and 448. Note 5 gets x = 64 + 128 * 1 = 192, the second column, at 1000 + 1250 = 2250
  // ms.
  for (int i = 0; i < notes; ++i)
    text += std::to_string(64 + 128 * (i % 4)) + ",192," + std::to_string(1000 + 250 * i) + ",1,0,0:0:0:0:\n";
  return text;
}

// A Quaver chart of 4 keys, notes every 500 ms from 1 s.
std::string Qua(const std::string& difficulty, int notes, const std::string& audio) {
  std::string text = "AudioFile: " + audio + "\nMode: Keys4\nTitle: Tune\nArtist: Band\nDifficultyName: " + difficulty +
                     "\nTimingPoints:\n- StartTime: 0\n  Bpm: 120\nHitObjects:\n";
  // Quaver counts lanes from 1, hence 1 + i % 4: note 5 goes to lane 2 at 1000 + 2500 = 3500 ms.
  // At 120 BPM the 500 ms between notes is one beat.
  for (int i = 0; i < notes; ++i)
    text += "- StartTime: " + std::to_string(1000 + 500 * i) + "\n  Lane: " + std::to_string(1 + i % 4) + "\n";
  return text;
}

// The song's notes area: the lines between line 3 and BASIC.
std::string NotesArea(const std::string& chart) {
  size_t start = 0;
  for (int line = 0; line < 3; ++line) start = chart.find('\n', start) + 1;
  return chart.substr(start, chart.find("BASIC\n") - start);
}

// Writes a click of 20 ms at 44.1 kHz as a 16-bit WAV file.
void WriteClick(const std::string& path) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // The assertion ends this function alone; the calling test runs on with the file unwritten and
  // fails at a later check.
  ASSERT_NE(nullptr, file);
  // 20 ms at 44100 samples a second is 882 samples. The first is sin(0) = 0 and the second about
  // 0.15, so the click passes the 0.01 that FirstSoundMs listens for one sample in, some 0.02 ms
  // late and well within the 1 ms the tests allow.
  std::vector<float> click(882);
  for (size_t i = 0; i < click.size(); ++i) click[i] = 0.5f * std::sin(i * 0.3f);
  sf_write_float(file, click.data(), static_cast<sf_count_t>(click.size()));
  sf_close(file);
}

// The moment, in ms, of the first sample of the sound file at path louder than a whisper; -1 where none.
double FirstSoundMs(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return -1;
  // The samples of all channels are read interleaved, so the index divided by the channel count,
  // in whole numbers, is the frame. In a stereo file at 44.1 kHz, index 88201 is frame 44100 and
  // so 1000 ms.
  std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  for (size_t i = 0; i < frames.size(); ++i)
    if (std::fabs(frames[i]) > 0.01f) return (i / info.channels) * 1000.0 / info.samplerate;
  return -1;
}

// Of the nine entries seven are refused, one is kept and "folder/" gives neither an entry nor a
// problem. "./sub/../ok.ogg" would end up inside the folder, yet it is refused too: a ".." part is
// enough, wherever the path would lead.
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
  // One message is checked word for word, the rest for their common part, so a failure tells a
  // changed wording from a changed count.
  EXPECT_EQ("the entry ../x.ogg is refused: it would be unpacked outside its folder", problems[0]);
  for (const std::string& problem : problems) EXPECT_NE(std::string::npos, problem.find("is refused")) << problem;

  // The same archive now goes through the whole import. The seven refusals come back as results of
  // their own, and since the kept entry is a sound, an eighth and last result says that there are
  // no charts.
  const std::vector<ImportedSong> songs = ImportSongs(Game, {osz, {}, "P"});
  EXPECT_EQ(8u, songs.size()) << "a line for each entry refused, and one saying the archive holds no charts";
  EXPECT_EQ("failed it holds no charts\n", Lines({songs.back()}));
  EXPECT_EQ("", Written()) << "nothing unpacked stays, nothing lands outside the game folder";
}

// Two limits are tried, the ratio of unpacked to packed size and the total size, and a file that
// is no archive at all. In each case the archive gives a single failed result, and nothing is
// written, not even its small entries.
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
    // A ZIP file states an entry's unpacked size twice: 24 bytes into its central directory record
    // (PK 1 2) and 22 bytes into its local header (PK 3 4). Both are overwritten so that they
    // agree. The bytes are little-endian for 0xFFFFFFF0, 4,294,967,280; 0xFFFFFFFF is avoided, as
    // it marks a ZIP64 size kept elsewhere. Four bytes replace four, so no offset in the archive
    // moves.
    for (const char* header : {"PK\x01\x02", "PK\x03\x04"}) {
      const size_t at = bytes.find(header);
      ASSERT_NE(std::string::npos, at);
      bytes.replace(at + (header[2] == 1 ? 24 : 22), 4, "\xF0\xFF\xFF\xFF", 4);
    }
  }
  const std::string claims = Write("claims.qp", bytes);
  // The archive with the false size breaks both limits, and the line expected for it is the one on
  // 2 GB.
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

// For a folder given whole, what lies in it goes to a pack of the folder's name, archives
// included. A chart given alone takes its parent folder's name, an archive given alone its own
// without the extension. A pack named by the caller goes before these. Characters such as ':' and
// '/' become '_', as in "Best_ of" and "a_b".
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
  // Writes each source as "path: charts -> pack" and then each problem. An archive lists no charts
  // at this stage, since it isn't opened yet. Problems are cut after their last '/', which drops
  // the temporary folder's path and leaves the file's name.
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
  // Sources given one by one keep the order they were given in, while those found in one folder
  // above came sorted by name.
  EXPECT_EQ("loose: c.bms -> loose\nBest: of.qp: -> Best_ of\n", sources({"loose/c.bms", "Best: of.qp"}, ""));
  EXPECT_EQ("loose: c.bms -> a_b\n", sources({"loose/c.bms"}, "a/b"));
  EXPECT_EQ("d.pme: not a chart file or an archive of charts the game takes "
            "(.osz .qp .osu .qua .sm .ssc .bms .bme .bml .pms .bmson)\n",
            sources({"loose/d.pme"}, ""));
}

// A difficulty's name is dropped in brackets of several kinds, after a hyphen or as a bare last
// word, letter case aside. Other endings stay, such as "(feat. Someone)" or the "more" of
// "Ever-more", and so does a title that would have nothing left, as "[Another]".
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
  // One byte longer than the first sound, so that telling them apart takes a look at the files and
  // not at their names in the source.
  const std::string other = Write("s/other.ogg", OggSound + "x");
  int made = 0;
  // Writes the same bytes at every call, so a second mix compares equal to the first. The counter
  // shows how often AddMadeSong asked for one.
  const auto mix = [&](const std::string& path, std::string&) {
    ++made;
    std::ofstream(path, std::ios::binary) << "fLaC" << std::string(100, 'f');
    return true;
  };
  // A song has either a sound file to be copied or a function that makes its sound; the mixed
  // cases leave SoundFile empty and set MakeSound.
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
  // A song is the same when chart and sound both match one in its pack. With the title taken and
  // either of them different, the next free number is added, so pack P runs up to "-4" while Q
  // begins again without a number.
  EXPECT_EQ("added P/Artist - Song", add("P", chart, sound));
  EXPECT_EQ("skipped P/Artist - Song: same as P/Artist - Song", add("P", chart, sound)) << "same chart, same sound";
  EXPECT_EQ("added P/Artist - Song-2", add("P", chart, other)) << "another sound";
  EXPECT_EQ("added P/Artist - Song-3", add("P", chart + "1.500,4\n", sound)) << "another chart";
  EXPECT_EQ("added Q/Artist - Song", add("Q", chart, sound)) << "another pack";
  EXPECT_EQ("added P/Artist - Song-4", add("P", chart + "2.000,4\n", "", true));
  EXPECT_EQ(1, made);
  EXPECT_EQ("skipped P/Artist - Song-4: same as P/Artist - Song-4", add("P", chart + "2.000,4\n", "", true));
  EXPECT_EQ(2, made) << "a mix is made to be compared only where the chart is the same";
  // The path leads through a file and back out by "..", and the message still names just its last
  // part.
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

// Charts are grouped by the sound they name. Easy and Hard share audio.ogg and make one song; the
// other two name a sound that isn't there and one outside the folder, and fail without holding the
// first back. The backslashes of the last are read as separators, so its message shows
// "../../x.ogg".
TEST_F(ChartImport, AnOszsDifficultiesMakeOneSongWithItsSoundAsItIs) {
  Zip("Some Set.osz", {{"audio.ogg", OggSound}, {"bg.jpg", "\xFF\xD8\xFF"}, {"a [Easy].osu", Osu("Easy", 40)},
                       {"a [Hard].osu", Osu("Hard", 160)}, {"b [Other].osu", Osu("Other", 10, "other.ogg")},
                       {"c [Out].osu", Osu("Out", 10, "..\\..\\x.ogg")}});
  EXPECT_EQ("added Some Set/Art - Song\nfailed its sound other.ogg is missing\n"
            "failed its sound ../../x.ogg lies outside its folder\n",
            Lines(Import({"Some Set.osz"})))
      << "the charts of one sound are one song";
  EXPECT_EQ("game/music/Some Set/Art - Song.ogg game/txt/Some Set/Art - Song.txt", Written());
  EXPECT_EQ(OggSound, Read("game/music/Some Set/Art - Song.ogg"));
  const std::string chart = Read("game/txt/Some Set/Art - Song.txt");
  EXPECT_EQ(0u, chart.find("Art - Song\n"));
  const std::string names = NotesArea(chart);
  EXPECT_NE(std::string::npos, names.find("Easy")) << names;
  EXPECT_NE(std::string::npos, names.find("Hard")) << names;
  // The two failures are reported again after this line, so just the start of the text is
  // compared.
  EXPECT_EQ(0u, Lines(Import({"Some Set.osz"})).find("skipped same as Some Set/Art - Song\n"));
  EXPECT_EQ("game/music/Some Set/Art - Song.ogg game/txt/Some Set/Art - Song.txt", Written()) << "nothing more";
}

// Both songs have the same artist and title, and the two sounds differ by one byte. The second
// song therefore gets "-2", and its sound and chart names are checked to be sure that the groups
// weren't swapped.
TEST_F(ChartImport, AQpsChartsOfEachSoundMakeASong) {
  Zip("Band.qp", {{"a.qua", Qua("Easy", 20, "tune.ogg")}, {"b.qua", Qua("Hard", 80, "tune.ogg")},
                  {"c.qua", Qua("Remix", 30, "remix.ogg")}, {"tune.ogg", OggSound}, {"remix.ogg", OggSound + "r"}});
  EXPECT_EQ("added Band/Band - Tune\nadded Band/Band - Tune-2\n", Lines(Import({"Band.qp"})));
  EXPECT_EQ(OggSound + "r", Read("game/music/Band/Band - Tune-2.ogg"));
  EXPECT_NE(std::string::npos, NotesArea(Read("game/txt/Band/Band - Tune-2.txt")).find("Remix"));
}

// Both files describe the same song but hold different difficulties, Easy in the .sm and Challenge
// in the .ssc. Finding Challenge and no Easy shows that the .sm was left aside and not merged in.
TEST_F(ChartImport, AStepManiaFolderTakesItsSscOverItsSm) {
  const std::string head = "#TITLE:Steps;\n#ARTIST:Who;\n#MUSIC:song.ogg;\n#OFFSET:0;\n#BPMS:0=120;\n";
  const std::string measures = "1000\n0100\n0010\n0001\n,\n1000\n0100\n0010\n0001\n";
  Write("sm/Steps/song.ogg", OggSound);
  Write("sm/Steps/steps.sm", head + "#NOTES:\n dance-single:\n :\n Easy:\n 2:\n 0,0,0,0,0:\n" + measures + ";\n");
  Write("sm/Steps/steps.ssc", "#VERSION:0.83;\n" + head + "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#DIFFICULTY:Challenge;\n"
                              "#METER:9;\n#NOTES:\n" + measures + ";\n");
  EXPECT_EQ("added sm/Who - Steps\n", Lines(Import({"sm"})));
  const std::string names = NotesArea(Read("game/txt/sm/Who - Steps.txt"));
  EXPECT_NE(std::string::npos, names.find("Challenge")) << names;
  EXPECT_EQ(std::string::npos, names.find("Easy")) << names;
}

TEST_F(ChartImport, ABmsFolderIsOneSongByItsCommonTitleWithItsKeysoundsMixed) {
  // Write is called for its folders and its path; the empty file it makes is then overwritten with
  // the click.
  WriteClick(Write("Pack/bms/kick.wav", ""));
  const std::string head = "#PLAYER 1\n#ARTIST Someone\n#BPM 120\n#WAV01 kick.wav\n";
  // At 120 BPM a measure lasts 2 s: the first note at 3 s, the next measure's notes after it.
  // The difficulty named by the title alone.
  Write("Pack/bms/normal.bms", head + "#TITLE Keys [NORMAL]\n#00111:0001\n#00212:01\n");
  // A BMS data line splits its measure evenly among its two-character slots. In "#00111:0001" the
  // object is in the second half of measure 1: 2 s + 1 s = 3 s. Here "0101" in measure 2 plays at
  // 4 s and 5 s, and "00010001" at 4.5 s and 5.5 s. The third chart's "01" is at the start of
  // measure 1, 2 s.
  Write("Pack/bms/hyper.bme", head + "#TITLE Keys [HYPER]\n#00111:0001\n#00212:0101\n#00213:00010001\n");
  Write("Pack/bms/other.bms", head + "#TITLE Another Song (feat. X)\n#00111:01\n");
  const std::vector<ImportedSong> songs = Import({"Pack"});
  EXPECT_EQ("added Pack/Someone - Keys\nadded Pack/Someone - Another Song (feat. X)\n", Lines(songs));
  const std::string names = NotesArea(Read("game/txt/Pack/Someone - Keys.txt"));
  EXPECT_NE(std::string::npos, names.find("HYPER")) << names;
  EXPECT_NE(std::string::npos, names.find("NORMAL")) << names;
  EXPECT_NEAR(3000, FirstSoundMs((Root / "game/music/Pack/Someone - Keys.flac").string()), 1)
      << "the mix's time 0 is the chart's";
  EXPECT_NEAR(2000, FirstSoundMs((Root / "game/music/Pack/Someone - Another Song (feat. X).flac").string()), 1);
  // Mixing has to give the same bytes each time, or the second import would add both songs again
  // under new numbers.
  EXPECT_EQ("skipped same as Pack/Someone - Keys\nskipped same as Pack/Someone - Another Song (feat. X)\n", Lines(Import({"Pack"})))
      << "mixed again, and the same";
}

// An osu! map whose sound is silent and whose notes carry their own sounds is played by them.
TEST_F(ChartImport, ASilentSoundGivesWayToTheNotesOwnSounds) {
  WriteClick(Write("keys/kick.wav", ""));
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((Root / "from/keys/silence.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(nullptr, file);
    // Three seconds of stereo are 2 * 44100 * 3 = 264600 samples. The write below counts frames
    // instead, 132300, each a sample for both channels.
    const std::vector<float> silence(2 * 44100 * 3, 0.0f);
    sf_writef_float(file, silence.data(), 44100 * 3);
    sf_close(file);
  }
  // Each note's hit sample the click.
  std::string chart = Osu("Keys", 4, "silence.wav");
  // The text looked for has 9 characters and its replacement 17, so moving on by 17 lands on the
  // next line. The four notes all get the click as their sample.
  for (size_t at = 0; (at = chart.find("0:0:0:0:\n", at)) != std::string::npos; at += 17)
    chart.replace(at, 9, "0:0:0:0:kick.wav\n");
  Write("keys/a [Keys].osu", chart);
  const std::vector<ImportedSong> songs = Import({"keys"});
  ASSERT_EQ("added keys/Art - Song\n", Lines(songs));
  EXPECT_NE(std::find(songs[0].Report.begin(), songs[0].Report.end(),
                      "its sound silence.wav is silent or can't be read: its keysounds mixed instead"),
            songs[0].Report.end());
  // The chart's first note is at 1000 ms, so a mix that starts anywhere but at the chart's time 0
  // would show here.
  EXPECT_NEAR(1000, FirstSoundMs((Root / "game/music/keys/Art - Song.flac").string()), 1) << "the first note's sound";
}

// korundel-chart import as a player runs it: its lines on standard error and its exit code.
TEST_F(ChartImport, ToolSaysEachSongAndEachFailureAndEnds) {
  const std::string osz = Zip("Some Set.osz", {{"audio.ogg", OggSound}, {"a [Easy].osu", Osu("Easy", 40)}});
  const std::string bad = Write("bad.osz", "no archive");
  const std::string text = Write("notes.txt", "");
  const std::string err = (Root / "err").string();
  // Runs the tool through the shell with its standard error kept in a file and its standard output
  // dropped, and gives -1 if it didn't exit by itself. The single quotes are needed for the spaces
  // and brackets in the names.
  const auto run = [&](const std::string& arguments, std::string& said) {
    const int status = std::system(("'" KORUNDEL_CHART_TOOL "' import " + arguments + " --into '" + Game + "' 2>'" + err + "' >/dev/null").c_str());
    std::stringstream read;
    read << std::ifstream(err).rdbuf();
    said = read.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string said;
  // One failed source makes the exit code 1 although a song was added. The text file is reported
  // first, though given last, because sources are sorted out before any is imported; it isn't
  // among the failures counted in the last line.
  EXPECT_EQ(1, run("'" + osz + "' '" + bad + "' '" + text + "'", said));
  EXPECT_EQ(0u, said.find("korundel-chart: " + text + ": not a chart file or an archive")) << said;
  EXPECT_NE(std::string::npos, said.find("\nadded Some Set/Art - Song\n  ")) << "what changed, beneath: " << said;
  EXPECT_NE(std::string::npos, said.find("\nfailed " + bad + ": not a zip archive that can be read")) << said;
  EXPECT_NE(std::string::npos, said.find("\n1 added, 0 skipped, 1 failed\n")) << said;

  // A skipped song is no failure, so the exit code is 0. The song is named by the archive's path
  // and the chart in it. Given another pack, the same archive is added once more.
  EXPECT_EQ(0, run("'" + osz + "'", said));
  EXPECT_EQ("skipped " + osz + "/a [Easy].osu: same as Some Set/Art - Song\n0 added, 1 skipped, 0 failed\n", said);
  EXPECT_EQ(0, run("'" + osz + "' --pack 'My: Pack'", said));
  EXPECT_EQ(0u, said.find("added My_ Pack/Art - Song\n")) << said;
}

}  // namespace
