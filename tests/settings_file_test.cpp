// The settings file in a temporary folder: hostile and odd files read as the defaults, never
// blocking; what is read is written back with the other entries kept; a write that fails leaves
// the old file as it was; where the file lives.
#include "settings/settings.h"

#include "settings/library_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Settings with this window and these entries, the rest as by default. The entries don't have to
// agree with the window: WriteSettings takes the known window keys from Window.
Settings SettingsOf(const WindowSettings& window, std::vector<SettingsEntry> entries = {}) {
  Settings settings;
  settings.Window = window;
  settings.Entries = std::move(entries);
  return settings;
}

// A folder of the test's own under /tmp, removed with its contents when the object goes. It can't
// be copied, as two owners would both remove the same folder.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the name it made over the X's in the string's own buffer, so the pattern
    // becomes the path.
    std::string pattern = "/tmp/korundel-settings-XXXXXX";
    if (mkdtemp(pattern.data())) Path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(Path, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(Path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // With an empty name this gives the folder itself with a slash at the end, which the tests use
  // to list it or to change its mode.
  std::string operator/(const std::string& name) const { return Path + "/" + name; }

 private:
  std::string Path;
};

// Replaces what the file held. The stream is a temporary, so it is flushed and closed at the end
// of the statement and the bytes can be read back at once. Binary mode keeps them as given.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file gives an empty string too, so comparing with text that isn't empty also shows
// that the file exists.
std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The names in a folder, sorted, separated by spaces.
std::string Listing(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  // The iterator's order is unspecified, hence the sorting. Names beginning with a dot are listed
  // as well, so a forgotten temporary file shows under whatever name. A folder that can't be
  // opened gives an empty listing.
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += (listing.empty() ? "" : " ") + name;
  return listing;
}

// Sets or unsets a variable for the life of the guard.
class Environment {
 public:
  // Copies the old value and changes nothing yet. The copy is needed because a later setenv may
  // invalidate the pointer getenv returned.
  explicit Environment(const char* name) : Name(name) {
    if (const char* value = std::getenv(name)) Old = value;
  }
  // Runs also when an ASSERT leaves the test early, so the next test sees the variable as it was,
  // unset if it was unset.
  ~Environment() { Set(Old ? Old->c_str() : nullptr); }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // nullptr unsets the variable, while "" sets it to an empty value; the SettingsPath cases tell
  // the two apart.
  void Set(const char* value) {
    if (value) {
      setenv(Name, value, 1);
    } else {
      unsetenv(Name);
    }
  }

 private:
  // The pointer is kept, not the text, so the name has to outlive the guard, as a literal does.
  const char* Name;
  std::optional<std::string> Old;
};

// "800x600 maximised fullscreen sharp", the flags only where set.
std::string Describe(const WindowSettings& window) {
  // The scaling is named in either style, so plain defaults give "640x480 smooth".
  return std::to_string(window.Width) + "x" + std::to_string(window.Height) +
         (window.Maximised ? " maximised" : "") + (window.Fullscreen ? " fullscreen" : "") +
         (window.Scaling == ScalingStyle::Sharp ? " sharp" : " smooth");
}

// "section/key=value | ...", in order.
std::string Describe(const std::vector<SettingsEntry>& entries) {
  // An entry before any section starts with the slash, as in "/top=1", and a value on several
  // lines keeps its line breaks.
  std::string text;
  for (const SettingsEntry& e : entries) {
    text += (text.empty() ? "" : " | ") + e.Section + "/" + e.Key + "=" + e.Value;
  }
  return text;
}

// Settings unlike the defaults in every field, to see a read replace them all.
Settings Dirty() {
  Settings settings;
  settings.Window = {1000, 700, true, true, ScalingStyle::Sharp};
  settings.Entries = {{"stale", "key", "value"}};
  return settings;
}

// Written out, not built from a default Settings, so a changed default shows as a failure.
const char* const Defaults = "640x480 smooth";

// ---- Reading ----

enum class FileKind { Nothing, NoFolder, EmptyPath, File, Folder, Fifo, Link, Unreadable, Sparse };

// Three outcomes appear in the cases. True without a message is a usable file or none at all; true
// with a message is a file with some value refused and the others taken; false with a message is a
// file of which nothing is used.
struct ReadCase {
  const char* Name;
  FileKind Make;
  std::string Bytes;  // a file's contents, or a link's target
  const char* Window;
  bool Result;
  bool Message;  // one line on standard error
};

// A line of 51 times 199 bytes, the text a common INI parser's 200-byte line buffer holds,
// "width = 5000" included: a parser cutting long lines into pieces would read that as a key of
// its own.
const std::string LongLine = "note = " + std::string(199 * 51 - 7, 'x') + "width = 5000\n";

// A file of exactly size bytes that sets the width to 800.
std::string FileOfSize(size_t size) {
  // These lines take 21 bytes; the rest is one comment line of # and its line break, 65,514 signs
  // for 64 KiB. The size has to be at least 22, or the unsigned subtraction would wrap round.
  std::string bytes = "[window]\nwidth = 800\n";
  bytes += std::string(size - bytes.size() - 1, '#') + "\n";
  return bytes;
}

// Makes a file of that kind at path: bytes are a file's contents, or a link's target.
void Make(FileKind kind, const std::string& path, const std::string& bytes) {
  // The first three kinds make nothing; for two of them the caller gives a path with no folder or
  // an empty one. A link's target need not exist and counts from the link's own folder.
  switch (kind) {
    case FileKind::Nothing:
    case FileKind::NoFolder:
    case FileKind::EmptyPath: break;
    case FileKind::File: WriteFile(path, bytes); break;
    case FileKind::Folder: EXPECT_EQ(0, mkdir(path.c_str(), 0755)) << path; break;
    case FileKind::Fifo: EXPECT_EQ(0, mkfifo(path.c_str(), 0600)) << path; break;
    case FileKind::Link: EXPECT_EQ(0, symlink(bytes.c_str(), path.c_str())) << path; break;
    case FileKind::Unreadable:
      WriteFile(path, bytes);
      // The mode is taken away after the writing, which needs it.
      EXPECT_EQ(0, chmod(path.c_str(), 0)) << path;
      break;
    case FileKind::Sparse: {
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_LE(0, fd) << path;
      // The length is set without writing the data: 100 << 20 is 104,857,600 bytes, which read as
      // zeros.
      EXPECT_EQ(0, ftruncate(fd, 100 << 20)) << path;
      close(fd);
      break;
    }
  }
}

// Numbers out of range are brought to the nearest limit and no message is given: width -5 becomes
// 320, a height past 64 bits 16384. Text that is no number is refused with a message and the key
// keeps its default, so "7 68" leaves the height at 480 while the width beside it is taken. A file
// of 65,536 bytes is read, one of 65,537 is not.
TEST(ReadSettings, HostileAndOddFilesGiveTheDefaultsWithoutBlocking) {
  // The NUL case gives its length, 22, because a string built from the literal alone would end at
  // the NUL.
  const ReadCase cases[] = {
      {"missing file", FileKind::Nothing, "", Defaults, true, false},
      {"missing folder", FileKind::NoFolder, "", Defaults, true, false},
      {"empty path", FileKind::EmptyPath, "", Defaults, true, false},
      {"link to nothing", FileKind::Link, "nowhere", Defaults, true, false},
      {"empty file", FileKind::File, "", Defaults, true, false},
      {"good file", FileKind::File,
       "[window]\nwidth = 800\nheight = 600\nmaximised = true\nfullscreen = false\n"
       "scaling = sharp\n",
       "800x600 maximised sharp", true, false},
      {"binary", FileKind::File, "\x89PNG\r\n\x1a\n\xff\xfe\x01\x02=\n", Defaults, false, true},
      {"NUL byte", FileKind::File, std::string("[window]\nwidth = 800\0\n", 22), Defaults, false,
       true},
      {"section line without ]", FileKind::File, "[window\nwidth = 800\n", Defaults, false, true},
      {"line with no =", FileKind::File, "[window]\nwidth = 800\nfullscreen\n", Defaults, false, true},
      {"folder", FileKind::Folder, "", Defaults, false, true},
      {"FIFO", FileKind::Fifo, "", Defaults, false, true},
      {"link to /dev/zero", FileKind::Link, "/dev/zero", Defaults, false, true},
      {"unreadable", FileKind::Unreadable, "[window]\nwidth = 800\n", Defaults, false, true},
      {"100 MB", FileKind::Sparse, "", Defaults, false, true},
      {"64 KiB", FileKind::File, FileOfSize(64 * 1024), "800x480 smooth", true, false},
      {"64 KiB and a byte", FileKind::File, FileOfSize(64 * 1024 + 1), Defaults, false, true},
      {"line of 10,000 characters", FileKind::File, "[window]\n" + LongLine + "height = 600\n",
       "640x600 smooth", true, false},
      {"0 x 0", FileKind::File, "[window]\nwidth = 0\nheight = 0\n", "320x240 smooth", true, false},
      {"100000 x 100000", FileKind::File, "[window]\nwidth = 100000\nheight = 100000\n",
       "16384x16384 smooth", true, false},
      {"negative and past 64 bits", FileKind::File,
       "[window]\nwidth = -5\nheight = 99999999999999999999999\n", "320x16384 smooth", true,
       false},
      {"signs and spaces", FileKind::File, "[window]\nwidth =   +1024   \nheight=-99999999999999\n",
       "1024x240 smooth", true, false},
      {"bad value for each key", FileKind::File,
       "[window]\nwidth = abc\nheight = 12px\nmaximised = maybe\nfullscreen =\n"
       "scaling = blurry\n",
       Defaults, true, true},
      {"bad value among good ones", FileKind::File,
       "[window]\nwidth = 1024\nheight = 7 68\nscaling = sharp\n", "1024x480 sharp", true, true},
      {"known key on two lines", FileKind::File, "[window]\nwidth = 800\n  900\n", Defaults, true,
       true},
      {"the last valid value counts", FileKind::File,
       "[window]\nwidth = 800\nwidth = 900\nwidth = wide\n", "900x480 smooth", true, true},
      {"booleans in words and digits", FileKind::File,
       "[window]\nmaximised = 1\nfullscreen = on\nmaximised = YES\n",
       "640x480 maximised fullscreen smooth", true, false},
      {"false in words and digits", FileKind::File,
       "[window]\nmaximised = true\nmaximised = off\nfullscreen = yes\nfullscreen = 0\n",
       Defaults, true, false},
      {"letter case", FileKind::File,
       "[WINDOW]\nWidth = 1024\nHEIGHT = 768\nMaximised = Yes\nFullScreen = ON\n"
       "Scaling = SHARP\n",
       "1024x768 maximised fullscreen sharp", true, false},
      {"known keys in other sections", FileKind::File,
       "width = 800\n[display]\nwidth = 900\n[window]\nheight = 600\n", "640x600 smooth", true,
       false},
      {"byte order mark", FileKind::File, "\xEF\xBB\xBF[window]\nwidth = 800\n", "800x480 smooth",
       true, false},
      {"CRLF", FileKind::File, "[window]\r\nwidth = 800\r\nfullscreen = yes\r\n\r\n",
       "800x480 fullscreen smooth", true, false},
      {"comments", FileKind::File,
       "; the window\n# as it was\n[window] ; last left\nwidth = 800 ; wider\nscaling = sharp\n",
       "800x480 sharp", true, false},
      {"# is no comment after a value", FileKind::File, "[window]\nscaling = sharp # crisp\n",
       Defaults, true, true},
  };
  for (const ReadCase& c : cases) {
    if (c.Make == FileKind::Unreadable && geteuid() == 0) continue;  // root reads it all the same
    TempFolder folder;
    std::string path = folder / "settings.ini";
    if (c.Make == FileKind::NoFolder) path = folder / "korundel/settings.ini";
    if (c.Make == FileKind::EmptyPath) path = "";
    Make(c.Make, path, c.Bytes);
    // Starting from values unlike the defaults shows that a read, even a failed one or one of a
    // missing file, sets the fields and doesn't just leave them.
    Settings settings = Dirty();
    testing::internal::CaptureStderr();
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so coming
    // back from this call at all is part of what is tested.
    const bool result = ReadSettings(path, settings);
    const std::string message = testing::internal::GetCapturedStderr();

    EXPECT_EQ(c.Result, result) << c.Name;
    EXPECT_EQ(c.Window, Describe(settings.Window)) << c.Name;
    // When the file is refused, its entries and the stale one from Dirty must both be gone, or a
    // later write would put them in the new file.
    if (!result) {
      EXPECT_EQ("", Describe(settings.Entries)) << c.Name;
    }
    if (c.Message) {
      // One line a file, however much is wrong with it: the case with five bad values still gives
      // a single line break.
      EXPECT_EQ(1, std::count(message.begin(), message.end(), '\n')) << c.Name << ": " << message;
      EXPECT_TRUE(message.starts_with("korundel: ")) << c.Name << ": " << message;
      EXPECT_NE(std::string::npos, message.find(path)) << c.Name << ": " << message;
    } else {
      EXPECT_EQ("", message) << c.Name;
    }
  }
}

// Text is the file's contents, Entries what Describe makes of the entries read from it.
struct EntriesCase {
  const char* Name;
  std::string Text;
  std::string Entries;
};

// A line that begins with white space after an entry continues its value, joined with '\n'.
TEST(ReadSettings, KeepsEveryEntryInTheFilesOrder) {
  const std::string longName(60, 's');
  // Continuing comes before parsing: an indented "j = 2" or "[b]" after an entry is part of its
  // value. After a section line or an entry without a key there is nothing to continue, so the
  // indented line is an entry itself. The long line's expected value drops "note = ", 7
  // characters, and the line break, hence the 8.
  const EntriesCase cases[] = {
      {"sections, and entries before any", "top = 1\n[window]\nwidth = 800\ncolour = red\n"
       "[audio]\nvolume = 7\n",
       "/top=1 | window/width=800 | window/colour=red | audio/volume=7"},
      {"letter case kept", "[Window]\nWIDTH = 800\n", "Window/WIDTH=800"},
      {"value on lines", "[a]\nk = one ; cut\n  two\n\n\tthree ; kept\nj = 2\n",
       "a/k=one\ntwo\nthree ; kept | a/j=2"},  // comments are cut off a value's first line only
      {"value continued after a comment line", "[a]\nk = one\n; note\n  two\n", "a/k=one\ntwo"},
      {"line like an entry continues a value", "[a]\nk = 1\n  j = 2\n", "a/k=1\nj = 2"},
      {"line like a section continues a value", "[a]\nk = 1\n  [b]\nj = 2\n",
       "a/k=1\n[b] | a/j=2"},
      {"same key twice", "[a]\nk = 1\nk = 2\n", "a/k=1 | a/k=2"},
      {"empty first line of a value", "[a]\nk =\n  two\n", "a/k=\ntwo"},
      {"indented entry after a section line", "[a]\nk = 1\n[a]\n  k = 2\n", "a/k=1 | a/k=2"},
      {"indented entry after one without a key", "= v\n  x = 2\n", "/=v | /x=2"},
      {"long section and key names", "[" + longName + "]\n" + longName + " = 1\n  2\n",
       longName + "/" + longName + "=1\n2"},
      {"long line", "[a]\n" + LongLine, "a/note=" + LongLine.substr(7, LongLine.size() - 8)},
  };
  for (const EntriesCase& c : cases) {
    TempFolder folder;
    WriteFile(folder / "settings.ini", c.Text);
    Settings settings;
    EXPECT_TRUE(ReadSettings(folder / "settings.ini", settings)) << c.Name;
    EXPECT_EQ(c.Entries, Describe(settings.Entries)) << c.Name;
  }
}

// ---- Writing ----

// The controls, sound and play sections as they are by default.
const std::string DefaultControlsText =
    "\n[controls]\nlane1 = S, pad L2, button 1\nlane2 = D, pad L1, button 2\n"
    "lane3 = F, pad left, button 3\nlane4 = G, pad up, button 4\n"
    "lane5 = Space, pad right, pad square, button 5\nlane6 = H, pad triangle, button 6\n"
    "lane7 = J, pad circle, button 7\nlane8 = K, pad R1, button 8\nlane9 = L, pad R2, button 9\n"
    "\n[sound]\noffset = 0\n"
    "\n[play]\nspeed = 1\nlanes = off\ncover_top = 0\ncover_bottom = 0\nlift = 0\nearly_late = off\n"
    "early_late_ms = 8\npacemaker = off\n";
// The same sections as in DefaultControlsText, as Describe shows them once read back. A new key or
// a changed default has to go into both, in the order of writing.
const std::string DefaultControlsEntries =
    "controls/lane1=S, pad L2, button 1 | controls/lane2=D, pad L1, button 2 | "
    "controls/lane3=F, pad left, button 3 | controls/lane4=G, pad up, button 4 | "
    "controls/lane5=Space, pad right, pad square, button 5 | "
    "controls/lane6=H, pad triangle, button 6 | controls/lane7=J, pad circle, button 7 | "
    "controls/lane8=K, pad R1, button 8 | controls/lane9=L, pad R2, button 9 | sound/offset=0 | "
    "play/speed=1 | play/lanes=off | play/cover_top=0 | play/cover_bottom=0 | play/lift=0 | "
    "play/early_late=off | play/early_late_ms=8 | play/pacemaker=off";

// [library] songs, which the player writes by hand: every song, the first 30, or the folder's
// own rule (the player's folder lists all, a game folder 30).
TEST(LibrarySettings, SongsSaysWhichSongsAreListed) {
  // The two flags are the answers for the same text in two folders: they differ where the setting
  // leaves the choice to the folder, and agree where it says all or 30.
  struct Case {
    const char* Name;
    const char* Text;
    bool GameFolderListsAll;
    bool PlayerFolderListsAll;
  };
  const Case cases[] = {
      {"unset", "[window]\nwidth = 800\n", false, true},
      {"all", "[library]\nsongs = all\n", true, true},
      {"30", "[Library]\nSONGS = 30\n", false, false},
      {"the last line counts", "[library]\nsongs = 30\n[library]\nsongs = ALL\n", true, true},
      {"a value it doesn't take", "[library]\nsongs = 31\n", false, true},
      {"another section's songs", "[sound]\nsongs = all\n", false, true},
  };
  TempFolder data;
  Environment xdg("XDG_DATA_HOME");
  // Makes data/korundel the player's folder for this test, whatever the machine has set; data/game
  // stands for some other folder.
  xdg.Set((data / "").c_str());
  ASSERT_EQ(0, mkdir((data / "korundel").c_str(), 0755));
  ASSERT_EQ(0, mkdir((data / "game").c_str(), 0755));
  for (const Case& c : cases) {
    WriteFile(data / "settings.ini", c.Text);
    Settings settings;
    ASSERT_TRUE(ReadSettings(data / "settings.ini", settings)) << c.Name;
    // A value not taken counts like no setting: "31" gives the folder's own rule, not the nearest
    // number.
    const SongListRule rule = LibrarySongRule(settings);
    EXPECT_EQ(c.GameFolderListsAll, ListsAllSongs(rule, data / "game")) << c.Name;
    EXPECT_EQ(c.PlayerFolderListsAll, ListsAllSongs(rule, data / "korundel")) << c.Name;
  }
}

// The player's own song folder is known by its real path, however it or XDG_DATA_HOME is named.
TEST(LibrarySettings, ThePlayersOwnFolderIsItsRealPath) {
  TempFolder root;
  // Parents come before what is in them, because mkdir makes one level at a time.
  for (const char* folder : {"data", "data/korundel", "data/korundel/txt", "game"})
    ASSERT_EQ(0, mkdir((root / folder).c_str(), 0755)) << folder;
  ASSERT_EQ(0, symlink("data/korundel", (root / "mine").c_str()));
  ASSERT_EQ(0, symlink("game", (root / "other").c_str()));
  // The links hold relative targets, which count from the folder the link is in, so they work
  // wherever the temporary folder was made.
  ASSERT_EQ(0, symlink("data", (root / "data-link").c_str()));
  struct Case {
    const char* Name;
    const char* DataHome;  // XDG_DATA_HOME, in the temporary folder
    const char* Folder;    // the game folder, in the temporary folder (nullptr: ".", from the player's folder)
    bool Mine;
  };
  const Case cases[] = {
      {"by its name", "data", "data/korundel", true},
      {"with a slash at the end", "data", "data/korundel/", true},
      {"through ..", "data", "game/../data/korundel/txt/..", true},
      {"through a link", "data", "mine", true},
      {"the working folder", "data", nullptr, true},
      {"XDG_DATA_HOME through a link", "data-link", "data/korundel", true},
      {"another folder", "data", "game", false},
      {"a link to another folder", "data", "other", false},
      {"a folder inside it", "data", "data/korundel/txt", false},
      {"a folder that doesn't exist", "data", "nowhere", false},
      {"the player's folder doesn't exist", "game", "game/korundel", false},
  };
  Environment xdg("XDG_DATA_HOME");
  // The case without a folder changes the working folder of the whole process. It is put back
  // after each case, before the temporary folder goes and other tests run; EXPECT, unlike ASSERT,
  // always gets that far.
  const fs::path working = fs::current_path();
  for (const Case& c : cases) {
    xdg.Set((root / c.DataHome).c_str());
    if (!c.Folder) fs::current_path(root / "data/korundel");
    // FolderDefault leaves the answer to the folder alone, so it tells whether the folder was
    // taken for the player's. In the last case the names agree, but with no folder there is no
    // real path to compare, and the answer is no.
    EXPECT_EQ(c.Mine, ListsAllSongs(SongListRule::FolderDefault, c.Folder ? root / c.Folder : "."))
        << c.Name;
    fs::current_path(working);
  }
}

TEST(WriteSettings, WritesTheWindowSection) {
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(WriteSettings(folder / "settings.ini", Settings{}, error)) << error;
  // Known keys are written even at their defaults, so the player finds them all in the file.
  EXPECT_EQ("[window]\nwidth = 640\nheight = 480\nmaximised = false\nfullscreen = false\n"
            "scaling = smooth\n" + DefaultControlsText,
            FileBytes(folder / "settings.ini"));
}

// Reading brings sizes to the limits, so the cases that stand on the smallest and the largest size
// show that the limits themselves come back unchanged.
TEST(WriteSettings, WindowReadsBackAsWritten) {
  const WindowSettings cases[] = {
      {},
      {1920, 1080, true, true, ScalingStyle::Sharp},
      {MinWindowWidth, MinWindowHeight, false, true, ScalingStyle::Smooth},
      {MaxWindowSize, MaxWindowSize, true, false, ScalingStyle::Sharp},
  };
  for (const WindowSettings& window : cases) {
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(WriteSettings(folder / "settings.ini", SettingsOf(window), error)) << error;
    Settings read;
    EXPECT_TRUE(ReadSettings(folder / "settings.ini", read));
    EXPECT_EQ(Describe(window), Describe(read.Window));
  }
}

// Sections whose names differ in letter case alone are joined: shape from [Window] goes into
// [window], and the two [audio] parts become one. Known window keys come first in a fixed order
// and in lower case, with the section's other keys after them.
TEST(WriteSettings, KeepsTheOtherEntriesAndWritesKnownKeysOnce) {
  TempFolder folder;
  const std::string path = folder / "settings.ini";
  WriteFile(path,
            "top = 1\n"
            "[window]\nwidth = 800\ncolour = red\nFullScreen = yes\n"
            "[audio]\nvolume = 7\n= nameless\nnote = a\n  b\n"
            "[Window]\nshape = round\nscaling = smooth\n"
            "[audio]\nmuted = no\n");
  Settings settings;
  ASSERT_TRUE(ReadSettings(path, settings));
  // The entries read above still hold width = 800 and scaling = smooth. The file has to get 1024
  // and sharp, so the window's fields win over the old entries for the same keys.
  settings.Window.Width = 1024;
  settings.Window.Scaling = ScalingStyle::Sharp;
  std::string error;
  ASSERT_TRUE(WriteSettings(path, settings, error)) << error;
  // The value's second line comes out behind a tab, whatever its indent was: without white space
  // in front, it would read as a line of its own.
  const std::string written =
      "top = 1\n"
      "\n[window]\nwidth = 1024\nheight = 480\nmaximised = false\nfullscreen = true\n"
      "scaling = sharp\ncolour = red\nshape = round\n" +
      DefaultControlsText +
      "\n[audio]\nvolume = 7\n= nameless\nnote = a\n\tb\nmuted = no\n";
  EXPECT_EQ(written, FileBytes(path));

  // Read again and rewritten: the same entries, the same bytes.
  Settings again;
  // No message on reading shows that all that was written is valid, the unknown keys included.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ReadSettings(path, again));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ(Describe(settings.Window), Describe(again.Window));
  EXPECT_EQ("/top=1 | window/width=1024 | window/height=480 | window/maximised=false | "
            "window/fullscreen=true | window/scaling=sharp | window/colour=red | "
            "window/shape=round | " + DefaultControlsEntries +
            " | audio/volume=7 | audio/=nameless | audio/note=a\nb | audio/muted=no",
            Describe(again.Entries));
  // Writing what was just read must change nothing, or the file would shift a little at every
  // save.
  ASSERT_TRUE(WriteSettings(path, again, error)) << error;
  EXPECT_EQ(written, FileBytes(path));
}

// A case is one entry and whether it can be written so that it reads back the same.
struct EntryCase {
  const char* Name;
  SettingsEntry Entry;
  bool Kept;  // else it is left out of the file, which stays readable
};

TEST(WriteSettings, WritesOnlyEntriesThatReadBackTheSame) {
  // The entries left out would read as something else: key "k=1" as key "k" with the value "1 =
  // v", "#k" as a comment, "[k" as a section line. An entry without a key can't have a second
  // line, since the reader takes that for a new entry. Lines like "[three]" inside a value are
  // kept, as they are indented when written.
  const EntryCase cases[] = {
      {"plain", {"a", "k", "v"}, true},
      {"before any section", {"", "k", "v"}, true},
      {"value on lines", {"a", "k", "one\ntwo\n[three]\nfour = 4"}, true},
      {"no key", {"a", "", "v"}, true},
      {"no key, value on lines", {"a", "", "one\ntwo"}, false},
      {"key with =", {"a", "k=1", "v"}, false},
      {"key with :", {"a", "k:1", "v"}, false},
      {"key on lines", {"a", "k\nj", "v"}, false},
      {"key like a section", {"a", "[k", "v"}, false},
      {"key like a comment", {"a", "#k", "v"}, false},
      {"key with a comment", {"a", "k ;j", "v"}, false},
      {"key with spaces around", {"a", " k", "v"}, false},
      {"section with ]", {"a]b", "k", "v"}, false},
      {"section on lines", {"a\nb", "k", "v"}, false},
      {"NUL in a value", {"a", "k", std::string("v\0w", 3)}, false},
  };
  for (const EntryCase& c : cases) {
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    // Stands after the entry under test, to show that leaving that one out, or writing its several
    // lines, doesn't harm what follows.
    const SettingsEntry after{"z", "after", "1"};
    std::string error;
    ASSERT_TRUE(WriteSettings(path, SettingsOf({}, {c.Entry, after}), error)) << c.Name << ": " << error;
    Settings read;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadSettings(path, read)) << c.Name;
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << c.Name;
    // The file also holds the default sections. They are taken out by name, so no case may use one
    // of these four as its section.
    std::erase_if(read.Entries, [](const SettingsEntry& e) {
      return e.Section == "window" || e.Section == "controls" || e.Section == "sound" || e.Section == "play";
    });
    EXPECT_EQ(Describe(c.Kept ? std::vector{c.Entry, after} : std::vector{after}),
              Describe(read.Entries))
        << c.Name;
  }
}

TEST(WriteSettings, MakesTheMissingFolders) {
  TempFolder folder;
  // Neither folder exists yet, so both levels have to be made.
  const std::string path = folder / "config/korundel/settings.ini";
  std::string error;
  ASSERT_TRUE(WriteSettings(path, SettingsOf({800, 600}), error)) << error;
  Settings read;
  EXPECT_TRUE(ReadSettings(path, read));
  EXPECT_EQ("800x600 smooth", Describe(read.Window));
  EXPECT_EQ("settings.ini", Listing(folder / "config/korundel"));
}

// Old is the mode of the file that stands there before, or none for no file; Mode is the one
// expected after the write.
struct ModeCase {
  const char* Name;
  std::optional<mode_t> Old;
  mode_t Mode;
};

// The old contents here are just "old", which is no INI, and the write goes ahead: WriteSettings
// writes what it is given. Keeping a file's entries is up to the caller, who has to read them
// first.
TEST(WriteSettings, ReplacesTheFileKeepingItsMode) {
  const ModeCase cases[] = {
      {"new file", std::nullopt, 0644},
      {"private file", 0600, 0600},
      {"group-readable file", 0640, 0640},
  };
  for (const ModeCase& c : cases) {
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    if (c.Old) {
      WriteFile(path, "old");
      // Set by chmod because the mode a new file gets depends on the umask.
      ASSERT_EQ(0, chmod(path.c_str(), *c.Old)) << c.Name;
    }
    std::string error;
    ASSERT_TRUE(WriteSettings(path, SettingsOf({800, 600}), error)) << c.Name << ": " << error;
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st)) << c.Name;
    // The mask leaves out the file type, which st_mode holds as well.
    EXPECT_EQ(c.Mode, st.st_mode & 07777) << c.Name;
    EXPECT_TRUE(FileBytes(path).starts_with("[window]\nwidth = 800\n")) << c.Name;
    // The listing shows that no temporary file is left behind.
    EXPECT_EQ("settings.ini", Listing(folder / "")) << c.Name;
  }
}

// The write goes through the link: the target gets the new text and keeps its mode 0600, and the
// link stays a link. Putting a new file in the link's own place would part the two.
TEST(WriteSettings, ALinkedFileStaysLinked) {
  TempFolder folder;
  ASSERT_EQ(0, mkdir((folder / "dotfiles").c_str(), 0755));
  ASSERT_EQ(0, mkdir((folder / "config").c_str(), 0755));
  const std::string target = folder / "dotfiles/korundel.ini";
  const std::string link = folder / "config/settings.ini";
  WriteFile(target, "[window]\nwidth = 800\n");
  ASSERT_EQ(0, chmod(target.c_str(), 0600));
  ASSERT_EQ(0, symlink("../dotfiles/korundel.ini", link.c_str()));

  std::string error;
  ASSERT_TRUE(WriteSettings(link, SettingsOf({1024, 768}), error)) << error;
  struct stat st;
  // lstat looks at the link itself, where stat would follow it; the target is looked at by its own
  // path.
  ASSERT_EQ(0, lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(0, stat(target.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
  Settings read;
  EXPECT_TRUE(ReadSettings(target, read));
  EXPECT_EQ("1024x768 smooth", Describe(read.Window));
  // Both folders are listed, since a temporary file could be left beside the link or beside the
  // target.
  EXPECT_EQ("korundel.ini", Listing(folder / "dotfiles"));
  EXPECT_EQ("settings.ini", Listing(folder / "config"));
}

// Error is a part of the expected message, as the whole one may hold the temporary folder's path.
struct FailureCase {
  const char* Name;
  const char* Path;  // in the temporary folder
  const char* Error;  // what error holds
};

// Each case's folder holds "file" (a regular file), "settings.ini" (the old settings) and
// "taken/" (a folder holding "x").
TEST(WriteSettings, FailureLeavesTheOldFileAndNoTemporaryFile) {
  const FailureCase cases[] = {
      {"folder is a file", "file/settings.ini", "/file is not a folder"},
      {"folder under a file", "file/korundel/settings.ini", "/file/korundel: Not a directory"},
      {"file is a folder", "taken", "/taken is not a regular file, so it is left as it is"},
      {"read-only folder", "settings.ini", "can't create a file in"},
  };
  for (const FailureCase& c : cases) {
    // The case is known by its name, so a changed name in the table has to be changed here too.
    const bool readOnly = std::string(c.Name) == "read-only folder";
    if (readOnly && geteuid() == 0) continue;  // root writes there all the same
    TempFolder folder;
    // The key the game doesn't know would be lost if the file were written anew, so its bytes show
    // that the old file was left alone.
    const std::string old = "[window]\nwidth = 800\nmystery = 42\n";
    WriteFile(folder / "file", "not a folder");
    WriteFile(folder / "settings.ini", old);
    ASSERT_EQ(0, mkdir((folder / "taken").c_str(), 0755)) << c.Name;
    WriteFile(folder / "taken/x", "x");
    if (readOnly) {
      // Done once everything is in place, as nothing more can be made here afterwards. Mode 0500
      // still lets the test list the folder and read its files. The old file could itself be
      // written; it is the new file beside it that is refused.
      ASSERT_EQ(0, chmod((folder / "").c_str(), 0500)) << c.Name;
    }

    std::string error;
    EXPECT_FALSE(WriteSettings(folder / c.Path, SettingsOf({1024, 768}), error)) << c.Name;
    EXPECT_NE(std::string::npos, error.find(c.Error)) << c.Name << ": " << error;
    // All cases check everything in the folder, not just the path they name, so a write that went
    // astray shows too.
    EXPECT_EQ(old, FileBytes(folder / "settings.ini")) << c.Name;
    EXPECT_EQ("not a folder", FileBytes(folder / "file")) << c.Name;
    EXPECT_EQ("file settings.ini taken", Listing(folder / "")) << c.Name;
    EXPECT_EQ("x", Listing(folder / "taken")) << c.Name;
  }
}

// ---- A file the game can't read, set aside ----

struct SetAsideCase {
  // Aside names the entry that is to be renamed, without its stamp. For a link to a file that is
  // the target, while a link that leads nowhere readable is renamed itself.
  const char* Name;
  FileKind Make;      // what stands in the settings file's place, config/settings.ini
  std::string Bytes;  // a file's contents, or a link's target
  const char* Aside;  // the file set aside, in the temporary folder; nullptr: none, nothing written
};

// Each kind of file ReadSettings can't use. A file is renamed NAME.damaged-YYYYMMDD-HHMMSS beside
// it, itself and whole, and the new settings take its place (through the link, where it was
// linked); what is no file is left as it is, and nothing is written.
TEST(SetAsideAndWriteSettings, KeepsTheFileItCantReadAndLeavesWhatIsNoFile) {
  const SetAsideCase cases[] = {
      {"not text", FileKind::File, "\x89PNG\r\n\x1a\n\xff\xfe\x01\x02=\n", "config/settings.ini"},
      {"a NUL byte", FileKind::File, std::string("[window]\nwidth = 800\0\n", 22), "config/settings.ini"},
      {"not INI", FileKind::File, "[window\nwidth = 800\n", "config/settings.ini"},
      {"64 KiB and a byte", FileKind::File, FileOfSize(64 * 1024 + 1), "config/settings.ini"},
      {"100 MB", FileKind::Sparse, "", "config/settings.ini"},
      {"unreadable", FileKind::Unreadable, "[window]\nwidth = 800\n", "config/settings.ini"},
      {"a link to itself: can't be opened", FileKind::Link, "settings.ini", "config/settings.ini"},
      {"a link to a file that is not INI", FileKind::Link, "../dotfiles/korundel.ini", "dotfiles/korundel.ini"},
      {"a folder", FileKind::Folder, "", nullptr},
      {"a FIFO", FileKind::Fifo, "", nullptr},
      {"a link to a device", FileKind::Link, "/dev/null", nullptr},
  };
  for (const SetAsideCase& c : cases) {
    if (c.Make == FileKind::Unreadable && geteuid() == 0) continue;  // root reads it all the same
    TempFolder folder;
    ASSERT_EQ(0, mkdir((folder / "config").c_str(), 0755));
    ASSERT_EQ(0, mkdir((folder / "dotfiles").c_str(), 0755));
    // A section line without its bracket, so the case that links here meets a file that can't be
    // read; in the others it must just stay.
    WriteFile(folder / "dotfiles/korundel.ini", "[window\n");
    const std::string path = folder / "config/settings.ini";
    Make(c.Make, path, c.Bytes);
    // What is followed through the test: the entry to be set aside or, where none is, the one that
    // must stay in place.
    const std::string kept = folder / (c.Aside ? c.Aside : "config/settings.ini");
    struct stat before, after;
    // lstat, because the link to itself can't be followed; its own inode is what counts.
    ASSERT_EQ(0, lstat(kept.c_str(), &before)) << c.Name;
    Settings settings;
    testing::internal::CaptureStderr();
    // The precondition of all cases: the read must have failed, or there would be nothing to set
    // aside.
    EXPECT_FALSE(ReadSettings(path, settings)) << c.Name;
    testing::internal::GetCapturedStderr();

    std::string aside, error;
    testing::internal::CaptureStderr();
    const bool written = SetAsideAndWriteSettings(path, SettingsOf({1024, 768}), aside, error);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string folders = Listing(folder / "config") + " | " + Listing(folder / "dotfiles");
    if (!c.Aside) {
      EXPECT_FALSE(written) << c.Name;
      // A folder, a FIFO and a device behind a link give the same error, and the inode shows that
      // the entry wasn't removed and made again.
      EXPECT_EQ(path + " is not a regular file, so it is left as it is", error) << c.Name;
      EXPECT_EQ("", aside + said) << c.Name;
      ASSERT_EQ(0, lstat(path.c_str(), &after)) << c.Name;
      EXPECT_EQ(before.st_ino, after.st_ino) << c.Name;
      EXPECT_EQ("settings.ini | korundel.ini", folders) << c.Name;
      continue;
    }
    ASSERT_TRUE(written) << c.Name << ": " << error;
    std::smatch stamp;
    // The first group takes all before the stamp, which must be the path of the file set aside.
    // For the linked case that is in dotfiles, beside the target and not beside the link.
    ASSERT_TRUE(std::regex_match(aside, stamp, std::regex("(.*)\\.damaged-\\d{8}-\\d{6}"))) << c.Name << ": " << aside;
    EXPECT_EQ(kept, stamp[1]) << c.Name;
    EXPECT_EQ("korundel: settings file " + kept + " couldn't be read and is set aside as " + aside +
                  "; new settings take its place\n",
              said)
        << c.Name;
    ASSERT_EQ(0, lstat(aside.c_str(), &after)) << c.Name;
    // The same inode means a rename and not a copy, so the contents are whole without being read,
    // which matters for a file that can't be opened.
    EXPECT_EQ(before.st_ino, after.st_ino) << c.Name << ": the very file, renamed";
    const std::string asideName = aside.substr(aside.rfind('/') + 1);
    // In the sorted listing a plain name comes before the same name with a stamp. Beyond the old
    // file and the new one, nothing may be in either folder.
    EXPECT_EQ(kept == path ? "settings.ini " + asideName + " | korundel.ini"
                           : "settings.ini | korundel.ini " + asideName,
              folders)
        << c.Name;
    ASSERT_EQ(0, lstat(path.c_str(), &after)) << c.Name;
    // Where the link itself was set aside, a regular file has taken its place; where its target
    // was, the link still leads to the new settings.
    EXPECT_EQ(kept != path, S_ISLNK(after.st_mode)) << c.Name << ": a link stays a link";
    EXPECT_TRUE(ReadSettings(path, settings)) << c.Name;
    EXPECT_EQ("1024x768 smooth", Describe(settings.Window)) << c.Name;
  }
}

// Where nothing stands any more, nothing is set aside; where the file can't be set aside, nothing
// is written over it.
TEST(SetAsideAndWriteSettings, WritesWhereNothingStandsAndNeverOverAFileItCantSetAside) {
  TempFolder folder;
  // The old text in aside must be cleared, as the caller takes an empty one to mean that no file
  // was set aside.
  std::string aside = "stale", error;
  ASSERT_TRUE(SetAsideAndWriteSettings(folder / "settings.ini", SettingsOf({800, 600}), aside, error)) << error;
  EXPECT_EQ("", aside);
  EXPECT_EQ("settings.ini", Listing(folder / ""));
  if (geteuid() == 0) return;  // root renames in a read-only folder all the same
  WriteFile(folder / "settings.ini", "[window\n");
  // Renaming changes the folder and not the file, so taking the folder's write permission is
  // enough to prevent it.
  ASSERT_EQ(0, chmod((folder / "").c_str(), 0500));
  EXPECT_FALSE(SetAsideAndWriteSettings(folder / "settings.ini", SettingsOf({800, 600}), aside, error));
  // The path and the message are one literal: operator/ puts the folder and a slash before the
  // whole text.
  EXPECT_EQ(folder / "settings.ini couldn't be read and can't be set aside: Permission denied", error);
  EXPECT_EQ("", aside);
  // The new settings are given up here, so the unreadable file keeps its bytes.
  EXPECT_EQ("[window\n", FileBytes(folder / "settings.ini"));
  EXPECT_EQ("settings.ini", Listing(folder / ""));
}

// ---- Where the file lives ----

struct PathCase {
  // nullptr leaves a variable unset, which is a case apart from an empty or a relative value,
  // though all three are passed over in the same way.
  const char* Name;
  const char* Xdg;   // nullptr: unset
  const char* Home;  // nullptr: unset
  const char* Path;  // nullptr: under the home folder of the password database
};

TEST(SettingsPath, FollowsXdgConfigHomeThenHome) {
  // A path that isn't absolute counts as none, so "config" falls back to HOME, and a HOME of "p"
  // to the password database. A slash at the end isn't doubled.
  const PathCase cases[] = {
      {"XDG absolute", "/x/config", "/home/p", "/x/config/korundel/settings.ini"},
      {"XDG with a slash at the end", "/x/config/", "/home/p", "/x/config/korundel/settings.ini"},
      {"XDG empty", "", "/home/p", "/home/p/.config/korundel/settings.ini"},
      {"XDG relative", "config", "/home/p", "/home/p/.config/korundel/settings.ini"},
      {"XDG unset", nullptr, "/home/p", "/home/p/.config/korundel/settings.ini"},
      {"HOME relative", nullptr, "p", nullptr},
      {"HOME unset", nullptr, nullptr, nullptr},
  };
  const passwd* user = getpwuid(getuid());
  // Made before the loop and copied, because getpwuid returns storage that a later call may
  // overwrite. Without an absolute home folder there either, the expected path is empty.
  const std::string fromDatabase =
      user && user->pw_dir[0] == '/' ? std::string(user->pw_dir) + "/.config/korundel/settings.ini"
                                     : "";
  Environment xdg("XDG_CONFIG_HOME");
  Environment home("HOME");
  for (const PathCase& c : cases) {
    // Both variables are set or unset in each case, so nothing is left over from the one before;
    // the guards put back the real ones at the end.
    xdg.Set(c.Xdg);
    home.Set(c.Home);
    EXPECT_EQ(c.Path ? c.Path : fromDatabase, SettingsPath()) << c.Name;
  }
}

}  // namespace
