// The player's song folder made from a demo folder on disk, and the game's command line run as a
// process: what it plays, prints and refuses, and that it never touches a file the player made.
#include "app/game_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test builds its own directory under /tmp, fills it through Write, then either calls
// MakePlayerSongFolder or starts the real program through RunGame, and reads the outcome back from
// disk. TempRoot deletes the whole tree when its scope ends, so no files pass from one test or
// loop case to the next. The folder tests start from the same demo tree, made by MakeDemo, and
// check the error text as well as the files. The command-line tests are built only where
// KORUNDEL_GAME is defined, because RunGame pastes that path into a shell command.
class TempRoot {
 public:
  TempRoot() {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/korundel-folders-XXXXXX";
    Path = mkdtemp(pattern);
  }
  ~TempRoot() { fs::remove_all(Path); }
  std::string operator/(const std::string& relative) const { return Path + "/" + relative; }
  const std::string& path() const { return Path; }

 private:
  std::string Path;
};

// Missing parent folders are made first, since ofstream makes none. The temporary stream closes at
// the end of its statement, so the bytes can be read back as soon as this returns.
void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened reads as "", the same as an empty one, so a check for "" doesn't
// prove that the file exists.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A demo folder of two songs, its pictures, metronome and font.
std::string MakeDemo(const TempRoot& root) {
  const std::string demo = root / "demo";
  Write(demo + "/txt/one.txt", "One\n1 2 3\n0\n");
  Write(demo + "/txt/two.txt", "Two\n1 2 3\n0\n");
  Write(demo + "/music/one.mp3", "ID3 one");
  Write(demo + "/music/two.mp3", "ID3 two");
  Write(demo + "/img/big/title2.png", "PNG");
  Write(demo + "/sound/metronome.mp3", "ID3 clicks");
  Write(demo + "/wlcmaru20044u.ttf", "TTF");
  return demo;
}

TEST(PlayerSongFolder, IsMadeWithTheDemoSongsAndLinksToThePicturesSoundAndFont) {
  TempRoot root;
  const std::string demo = MakeDemo(root), mine = root / "data/korundel";
  std::string error;
  ASSERT_TRUE(MakePlayerSongFolder(mine, demo, error)) << error;
  EXPECT_EQ("One\n1 2 3\n0\n", Read(mine + "/txt/one.txt"));
  EXPECT_EQ("ID3 two", Read(mine + "/music/two.mp3"));
  for (const char* linked : {"img", "sound", "wlcmaru20044u.ttf"}) {
    EXPECT_TRUE(fs::is_symlink(mine + "/" + linked)) << linked;
  }
  // is_symlink is also true of a dangling link; reading a picture through img shows that the link
  // leads to the demo's folder.
  EXPECT_EQ("PNG", Read(mine + "/img/big/title2.png"));
  // Nothing else: no temporary file left in the song folders.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(mine + "/txt"), fs::directory_iterator()));
  EXPECT_EQ(2, std::distance(fs::directory_iterator(mine + "/music"), fs::directory_iterator()));
}

TEST(PlayerSongFolder, NeverOverwritesAndCompletesAFolderLeftHalfMade) {
  TempRoot root;
  const std::string demo = MakeDemo(root), mine = root / "korundel";
  // A first start cut short after one chart, and a picture folder of the player's own.
  Write(mine + "/txt/one.txt", "My own chart\n");
  Write(mine + "/img/big/title2.png", "my picture");
  std::string error;
  ASSERT_TRUE(MakePlayerSongFolder(mine, demo, error)) << error;
  EXPECT_EQ("My own chart\n", Read(mine + "/txt/one.txt"));
  EXPECT_EQ("Two\n1 2 3\n0\n", Read(mine + "/txt/two.txt"));
  EXPECT_EQ("ID3 one", Read(mine + "/music/one.mp3"));
  EXPECT_FALSE(fs::is_symlink(mine + "/img"));
  EXPECT_EQ("my picture", Read(mine + "/img/big/title2.png"));
  // Once complete, a demo song the player deleted stays deleted.
  fs::remove(mine + "/txt/two.txt");
  // The same call that added two.txt above must now leave it out; what differs is that a complete
  // run came before.
  ASSERT_TRUE(MakePlayerSongFolder(mine, demo, error)) << error;
  EXPECT_FALSE(fs::exists(mine + "/txt/two.txt"));
}

TEST(PlayerSongFolder, AFileInTheWayIsNamedAndLeftAlone) {
  const struct {
    const char* Name;
    const char* File;  // where a file stands, under the root
  } cases[] = {{"the folder", "korundel"}, {"a parent", "data"}, {"its txt", "data/korundel/txt"}};
  for (const auto& c : cases) {
    TempRoot root;
    const std::string demo = MakeDemo(root);
    // Write makes the parents, so in the third case data/korundel is a real folder and only its
    // txt is blocked.
    Write(root / c.File, "mine");
    std::string error;
    const std::string mine = std::string(c.File) == "korundel" ? root / "korundel" : root / "data/korundel";
    EXPECT_FALSE(MakePlayerSongFolder(mine, demo, error)) << c.Name;
    // The error names the file that blocks, not the folder asked for: with "data" in the way of
    // data/korundel it is root/data.
    EXPECT_EQ(root / c.File + " is a file, not a folder", error) << c.Name;
    EXPECT_EQ("mine", Read(root / c.File)) << c.Name;
  }
}

#ifdef KORUNDEL_GAME
struct GameRun {
  int Code;
  std::string out, err;
};

// The game with these arguments (a shell word list), from folder, with extra environment.
GameRun RunGame(const std::string& arguments, const std::string& folder, const std::string& env = "") {
  // popen hands back standard output only, so standard error goes through a file, removed again
  // before returning.
  const std::string err = folder + "/.stderr";
  const std::string command = "cd '" + folder + "' && env " + env + " '" + KORUNDEL_GAME + "' " +
                              arguments + " 2>'" + err + "' </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  // Reading to the end before pclose keeps the program from blocking on a full pipe. A null pipe
  // skips the loop.
  for (size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  const int status = pipe ? pclose(pipe) : -1;
  // Code is -1, which no test expects, when popen failed or the shell didn't exit normally. pclose
  // has waited for the run, so the error file is complete here.
  GameRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, Read(err)};
  fs::remove(err);
  return run;
}

TEST(GameCommandLine, PrintsRefusesAndNamesWhatCantBePlayed) {
  TempRoot root;
  Write(root / "a-file", "x");
  const std::string usage = "Usage: korundel [GAME_FOLDER | --mine | --help | --version]\n";
  const struct {
    // Goes into the command unquoted, so "one two" arrives as two arguments and gets the usage
    // text with code 2, while "nowhere" is one folder name and gets code 1.
    const char* Arguments;
    int Code;
    const char* Out;  // a part of standard output ("" for none at all)
    std::string Err;
  } cases[] = {
      {"--version", 0, "korundel 0.15.0", ""},
      {"--help", 0, "--mine", ""},
      {"--bogus", 2, "", usage},
      {"one two", 2, "", usage},
      {"--mine somewhere", 2, "", usage},
      {"a-file", 1, "", "korundel: a-file is not a folder\n"},
      {"nowhere", 1, "", "korundel: nowhere: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const GameRun run = RunGame(c.Arguments, root.path());
    EXPECT_EQ(c.Code, run.Code) << c.Arguments;
    if (*c.Out) {
      EXPECT_NE(std::string::npos, run.out.find(c.Out)) << c.Arguments << ": " << run.out;
    } else {
      EXPECT_EQ("", run.out) << c.Arguments;
    }
    EXPECT_EQ(c.Err, run.err) << c.Arguments;
  }
}

TEST(GameCommandLine, MineWithAFileWhereItsFolderShouldBeSaysSoAndEnds) {
  TempRoot root;
  Write(root / "data/korundel", "the player's own file");
  // The variable names the parent; the game adds korundel itself, which is why the blocking file
  // is data/korundel.
  const GameRun run = RunGame("--mine", root.path(), "XDG_DATA_HOME='" + root / "data" + "'");
  EXPECT_EQ(1, run.Code);
  EXPECT_EQ("korundel: can't make your song folder " + root / "data/korundel" + ": " +
                root / "data/korundel" + " is a file, not a folder\n",
            run.err);
  EXPECT_EQ("the player's own file", Read(root / "data/korundel"));
}

TEST(GameCommandLine, MineWhereNoFolderCanBeMadeSaysSoAndEnds) {
  // /sys takes no new folder, not even from root.
  TempRoot root;
  const GameRun run = RunGame("--mine", root.path(), "XDG_DATA_HOME=/sys");
  EXPECT_EQ(1, run.Code);
  // Only the start is compared, because the reason after the second path comes from the system.
  EXPECT_EQ(0u, run.err.find("korundel: can't make your song folder /sys/korundel: /sys/korundel: "))
      << run.err;
  EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
}
#endif

}  // namespace
