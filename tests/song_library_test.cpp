// The song library on real temporary folders: which entries become songs with packs off and on
// and in what order, the song bound, packs that are links or can't be read, names of any bytes,
// and the paths a listed song is read from: its MP3 in a pack folder named in another case, and
// the first of its sound's extensions found.
#include "songs/song_library.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/regular_file.h"
#include "tests/temp_game_folder.h"

namespace fs = std::filesystem;

namespace {

void Make(const std::vector<std::string>& entries) {
  std::string failed;
  ASSERT_TRUE(TempGameFolder::Make(entries, &failed)) << failed;
}

// The listing as one line: the songs as PACK/FILE, "+N" for those left out, then the problems.
std::string Line(const LibraryListing& listing) {
  std::string line;
  for (const ListedSong& song : listing.Songs) {
    line += (line.empty() ? "" : " ") + (song.Pack.empty() ? "" : song.Pack + "/") + song.FileName;
  }
  if (listing.LeftOut) line += (line.empty() ? "+" : " +") + std::to_string(listing.LeftOut);
  for (const std::string& problem : listing.Problems) line += " | " + problem;
  return line;
}

struct LayoutCase {
  const char* Name;
  std::vector<std::string> Entries;
  bool Packs;
  size_t MaxSongs;
  const char* Listed;  // Line() of the listing of "txt/"
};

TEST(ListLibrary, LayoutsWithAndWithoutPacks) {
  const std::vector<std::string> mixed = {
      "txt/b.txt", "txt/A.txt", "txt/a.txt", "txt/.hidden.txt", "txt/dangling.txt -> /nonexistent",
      "txt/Pack/x.txt", "txt/link -> ../outside", "outside/o.txt", "txt/.hidden/y.txt"};
  const LayoutCase cases[] = {
      {"packs off: files in song order, folders and hidden entries skipped", mixed, false, 100,
       "A.txt a.txt b.txt dangling.txt"},
      {"packs off: the first songs, the rest left out, folders not counted",
       {"txt/s1.txt", "txt/s2.txt", "txt/s3.txt", "txt/s4.txt", "txt/zz/"}, false, 2,
       "s1.txt s2.txt +2"},
      {"packs on: the top group, then each pack, a link to a folder among them", mixed, true, 100,
       "A.txt a.txt b.txt dangling.txt link/o.txt Pack/x.txt"},
      {"packs in song order of their names, their songs in song order",
       {"txt/z.txt", "txt/b/2.txt", "txt/b/1.TXT", "txt/B2/c.txt", "txt/A/x.txt"}, true, 100,
       "z.txt A/x.txt b/1.TXT b/2.txt B2/c.txt"},
      {"only one level down: folders in a pack and hidden files skipped",
       {"txt/P/y.txt", "txt/P/.y.txt", "txt/P/sub/deep.txt", "txt/P/up -> ..",
        "txt/P/sublink -> sub"},
       true, 100, "P/y.txt"},
      {"an empty folder", {}, true, 100, ""},
      {"the bound runs across packs; folders in a pack aren't counted",
       {"txt/a.txt", "txt/P/1.txt", "txt/P/2.txt", "txt/Q/1.txt", "txt/Q/sub/", "txt/R/"}, true, 2,
       "a.txt P/1.txt +2"},
      {"no songs at all", {"txt/a.txt", "txt/P/1.txt", "txt/P/2.txt"}, true, 0, "+3"},
      // Latin-1 é, Shift-JIS ア and あ, a lone continuation byte: none of them UTF-8.
      {"names of any bytes are kept as they are",
       {"txt/caf\xE9.txt", "txt/\x83\x41/\x82\xA0.txt", "txt/\x80.txt"}, true, 100,
       "caf\xE9.txt \x80.txt \x83\x41/\x82\xA0.txt"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempGameFolder folder;
    Make(c.Entries);
    EXPECT_EQ(c.Listed, Line(ListLibrary("txt/", c.Packs, c.MaxSongs)));
  }
}

// A pack that leads to a folder already listed is left out with a problem, be it the chart
// folder itself or a pack listed under another name; a link out of the chart folder is a pack.
TEST(ListLibrary, NoFolderIsListedTwice) {
  TempGameFolder folder;
  Make({"txt/top.txt", "txt/Real/s.txt", "txt/Self -> .", "txt/Zlink -> Real",
        "txt/line\nfeed -> ../txt", "txt/Outside -> ../extra", "extra/e.txt", "extra/txt/"});
  EXPECT_EQ("top.txt Outside/e.txt Real/s.txt"
            " | korundel: pack txt/line?feed/ is a folder already listed: left out"
            " | korundel: pack txt/Self/ is a folder already listed: left out"
            " | korundel: pack txt/Zlink/ is a folder already listed: left out",
            Line(ListLibrary("txt", true, 100)));
}

// Runs the listing in a child process that can't read what the test made unreadable, even as
// root (it drops to the user nobody): its line, or "can't drop to nobody".
std::string ListedWithoutRights() {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    std::string line = "can't drop to nobody";
    if (geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0)) {
      line = Line(ListLibrary("txt/", true, 100));
    }
    if (write(ends[1], line.data(), line.size()) < 0) _exit(2);
    _exit(0);
  }
  close(ends[1]);
  std::string line;
  char buffer[256];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) line.append(buffer, n);
  close(ends[0]);
  waitpid(child, nullptr, 0);
  return line;
}

TEST(ListLibrary, APackThatCantBeReadIsLeftOutWithAProblem) {
  TempGameFolder folder;
  Make({"txt/a.txt", "txt/Locked/s.txt", "txt/Open/s.txt"});
  fs::permissions(folder.path(), fs::perms(0755));
  fs::permissions("txt", fs::perms(0755));
  fs::permissions("txt/Open", fs::perms(0755));
  fs::permissions("txt/Locked", fs::perms::none);
  const std::string line = ListedWithoutRights();
  fs::permissions("txt/Locked", fs::perms::owner_all);
  if (line == "can't drop to nobody") GTEST_SKIP() << line;
  EXPECT_EQ("a.txt Open/s.txt"
            " | korundel: pack txt/Locked/ can't be read (Permission denied): left out",
            line);
}

TEST(ListLibrary, AChartFolderThatCantBeListedEndsTheProcessWithItsMessage) {
  TempGameFolder folder;
  const std::string out = (folder.path() / "stdout.txt").string();
  for (const bool packs : {false, true}) {
    EXPECT_EXIT(
        {
          if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
          ListLibrary("no-such-folder/", packs, 30);
        },
        ::testing::ExitedWithCode(1), "");
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ("ファイル一覧を取得できませんでした\n", text.str()) << packs;
  }
}

TEST(SongPaths, ChartAndMusicOfASongAtTheTopOrInAPack) {
  const struct {
    ListedSong Song;
    const char* Chart;
    const char* Music;
  } cases[] = {
      {{"", "song.txt"}, "txt/song.txt", "music/song.mp3"},
      {{"Pack1", "Song.TXT"}, "txt/Pack1/Song.txt", "music/Pack1/Song.mp3"},
      {{"P", "track1"}, "txt/P/tr.txt", "music/P/tr.mp3"},
      {{"P", "ab"}, "txt/P/ab.txt", "music/P/ab.mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Chart, ChartPathOf(c.Song)) << c.Song.FileName;
    EXPECT_EQ(c.Music, MusicPathOf(c.Song)) << c.Song.FileName;
  }
}

// The MP3 of a song in pack "pack1" is found in "music/Pack1", named in another case too.
TEST(SongPaths, AnMp3InAPackFolderNamedInAnotherCaseIsOpened) {
  TempGameFolder folder;
  Make({"txt/pack1/song.txt", "music/Pack1/Song.MP3"});
  const LibraryListing listing = ListLibrary("txt/", true, 30);
  ASSERT_EQ(1u, listing.Songs.size());
  EXPECT_EQ("music/Pack1/Song.MP3", MusicPathOf(listing.Songs[0]));
  const int fd = OpenRegularFile(MusicPathOf(listing.Songs[0]).c_str());
  ASSERT_GE(fd, 0);
  char buffer[64];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  EXPECT_EQ("music/Pack1/Song.MP3", std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0));
}

// A song's sound is the first found of NAME.mp3, .ogg, .opus, .flac, .wav, each letter case aside;
// only a regular file counts.
TEST(SongPaths, TheSoundIsTheFirstFormatFoundLetterCaseAside) {
  TempGameFolder folder;
  const struct {
    std::vector<std::string> Files;
    const char* Sound;
  } cases[] = {
      {{"music/a.ogg", "music/a.MP3"}, "music/a.MP3"},
      {{"music/a.Flac"}, "music/a.Flac"},
      {{"music/a.wav", "music/a.opus", "music/a.flac"}, "music/a.opus"},
      {{"music/a.ogg/", "music/a.mp3 -> nowhere", "|music/a.opus", "music/A.WAV"}, "music/A.WAV"},
      {{"music/a.ogg.mp3", "music/a.aac"}, "music/a.mp3"},
  };
  for (const auto& c : cases) {
    fs::remove_all("music");
    Make(c.Files);
    EXPECT_EQ(c.Sound, MusicPathOf({"", "a.txt"})) << c.Files[0];
  }
}

}  // namespace
