// The settings file: where it lives, which sections and keys it holds, what values they take and
// their defaults. Read whole with POSIX calls, its text read and written by ini_text.h, and
// written whole by platform/file_writing.h.
#include "settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/file_writing.h"
#include "settings/ini_text.h"
#include "settings/user_folders.h"

Settings PlayerSettings;

namespace {

// Larger files are refused unread: the game writes a few hundred bytes.
constexpr size_t MaxFileSize = 64 * 1024;

// Text for a message of one line: control bytes become '?', and past limit bytes it is cut
// with "...".
std::string OneLine(std::string_view text, size_t limit = 200) {
  std::string line;
  for (char c : text.substr(0, limit)) {
    line += std::iscntrl(static_cast<unsigned char>(c)) ? '?' : c;
  }
  if (text.size() > limit) line += "...";
  return line;
}

// The one line on standard error for a file that is not used at all.
void RefuseFile(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "korundel: settings file %s %s; using the default settings\n",
               OneLine(path).c_str(), why.c_str());
}

std::string ErrorText(int error) { return std::strerror(error); }

// ---- Reading ----

enum class FileRead { Read, Missing, Refused };

// The whole file at path into bytes. Opened without blocking, so that a FIFO or a device in its
// place is refused at once by the fstat that follows, as is a file too large, before any read.
// Refused: the line on standard error has been written.
FileRead ReadWholeFile(const std::string& path, std::string& bytes) {
  if (path.empty()) return FileRead::Missing;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    // Also a link to nothing, no such folder, or a file where a folder should be: there is no
    // settings file to read, and writing one will say what is in the way.
    if (error == ENOENT || error == ENOTDIR) return FileRead::Missing;
    RefuseFile(path, "can't be opened: " + ErrorText(error));
    return FileRead::Refused;
  }
  struct stat st;
  std::string why;
  if (fstat(fd, &st) != 0) {
    why = "can't be examined: " + ErrorText(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > MaxFileSize) {
    why = "is larger than 64 KiB";
  } else {
    // One byte more than the largest file allowed, to see a file that grew since the fstat.
    bytes.assign(MaxFileSize + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        why = "can't be read: " + ErrorText(errno);
        break;
      }
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    if (why.empty() && got > MaxFileSize) why = "is larger than 64 KiB";
  }
  close(fd);
  if (!why.empty()) {
    bytes.clear();
    RefuseFile(path, why);
    return FileRead::Refused;
  }
  return FileRead::Read;
}

// A whole number, with a sign or without; numbers past what a window can be come out as
// beyond the range (the caller clamps).
bool ParseInteger(std::string_view text, long long& number) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = std::min(number * 10 + (c - '0'), 1'000'000'000LL);
  }
  if (negative) number = -number;
  return true;
}

bool ParseSize(std::string_view text, int minimum, int& size) {
  long long number;
  if (!ParseInteger(text, number)) return false;
  size = static_cast<int>(std::clamp<long long>(number, minimum, MaxWindowSize));
  return true;
}

bool ParseBool(std::string_view text, bool& flag) {
  for (const char* yes : {"true", "yes", "on", "1"}) {
    if (SameLetterCaseAside(text, yes)) {
      flag = true;
      return true;
    }
  }
  for (const char* no : {"false", "no", "off", "0"}) {
    if (SameLetterCaseAside(text, no)) {
      flag = false;
      return true;
    }
  }
  return false;
}

bool ParseScaling(std::string_view text, ScalingStyle& scaling) {
  const bool smooth = SameLetterCaseAside(text, "smooth");
  if (!smooth && !SameLetterCaseAside(text, "sharp")) return false;
  scaling = smooth ? ScalingStyle::Smooth : ScalingStyle::Sharp;
  return true;
}

// The sections the game knows, in the order it writes them, and their keys.
const char* const KnownSections[] = {"window", "controls", "sound", "play"};
const char* const WindowKeys[] = {"width", "height", "maximised", "fullscreen", "scaling"};
const char* const LaneKeys[LaneCount] = {"lane1", "lane2", "lane3", "lane4", "lane5",
                                         "lane6", "lane7", "lane8", "lane9"};

// The known section that section names, letter case aside, as the game writes it; nullptr for
// none.
const char* KnownSection(std::string_view section) {
  for (const char* known : KnownSections)
    if (SameLetterCaseAside(section, known)) return known;
  return nullptr;
}

template <size_t N>
int IndexOf(std::string_view key, const char* const (&keys)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (SameLetterCaseAside(key, keys[i])) return static_cast<int>(i);
  return -1;
}

bool IsKnownKey(const IniEntry& entry) {
  const std::string_view section = entry.Section, key = entry.Key;
  if (SameLetterCaseAside(section, "window")) return IndexOf(key, WindowKeys) >= 0;
  if (SameLetterCaseAside(section, "controls")) return IndexOf(key, LaneKeys) >= 0;
  if (SameLetterCaseAside(section, "play")) return IsPlayKey(key);
  return SameLetterCaseAside(section, "sound") && SameLetterCaseAside(key, "offset");
}

// One known key's value into settings; false where the value is not one the key takes.
bool ReadKnownValue(const IniEntry& entry, Settings& settings) {
  const std::string_view key = entry.Key;
  WindowSettings& window = settings.Window;
  if (SameLetterCaseAside(entry.Section, "play")) return ReadPlayValue(key, entry.Value, settings.Play);
  if (const int lane = IndexOf(key, LaneKeys); lane >= 0)
    return ReadLaneText(entry.Value, settings.Controls.Lanes[lane]);
  if (SameLetterCaseAside(key, "offset")) {
    long long offset;
    if (!ParseInteger(entry.Value, offset)) return false;
    settings.Controls.SoundOffset =
        static_cast<int>(std::clamp<long long>(offset, MinSoundOffset, MaxSoundOffset));
    return true;
  }
  if (SameLetterCaseAside(key, "width")) {
    return ParseSize(entry.Value, MinWindowWidth, window.Width);
  }
  if (SameLetterCaseAside(key, "height")) {
    return ParseSize(entry.Value, MinWindowHeight, window.Height);
  }
  if (SameLetterCaseAside(key, "maximised")) return ParseBool(entry.Value, window.Maximised);
  if (SameLetterCaseAside(key, "fullscreen")) return ParseBool(entry.Value, window.Fullscreen);
  return ParseScaling(entry.Value, window.Scaling);
}

// ---- Writing ----

// The file's text: entries before any section line first, where they were; the known sections
// in their order, with the values in settings, then the entries of the same section (letter case
// aside) that the game doesn't know; every other section in the order it first appears, with all
// of its entries.
std::string SettingsText(const Settings& settings) {
  std::vector<IniEntry> lines;
  for (const IniEntry& entry : settings.Entries) {
    if (entry.Section.empty()) lines.push_back(entry);
  }
  const WindowSettings& window = settings.Window;
  lines.push_back({"window", "width", std::to_string(window.Width)});
  lines.push_back({"window", "height", std::to_string(window.Height)});
  lines.push_back({"window", "maximised", window.Maximised ? "true" : "false"});
  lines.push_back({"window", "fullscreen", window.Fullscreen ? "true" : "false"});
  lines.push_back({"window", "scaling", window.Scaling == ScalingStyle::Sharp ? "sharp" : "smooth"});
  for (int lane = 0; lane < LaneCount; ++lane)
    lines.push_back({"controls", LaneKeys[lane], LaneText(settings.Controls.Lanes[lane])});
  lines.push_back({"sound", "offset", std::to_string(settings.Controls.SoundOffset)});
  for (IniEntry& entry : PlayEntries(settings.Play)) lines.push_back(std::move(entry));
  for (const IniEntry& entry : settings.Entries) {
    if (entry.Section.empty()) continue;
    if (const char* known = KnownSection(entry.Section)) {
      if (!IsKnownKey(entry)) lines.push_back({known, entry.Key, entry.Value});
    } else {
      lines.push_back(entry);
    }
  }
  return IniText(lines);
}

// Why the settings' folder can't be made, as the player has always been told: a file standing
// higher up on the way is mkdir's own "Not a directory" for the folder.
std::string FolderError(const std::string& folder, const FolderFailure& failure) {
  if (failure.NotAFolder && failure.Path == folder) return folder + " is not a folder";
  return "can't create " + (failure.NotAFolder ? folder : failure.Path) + ": " +
         ErrorText(failure.NotAFolder ? ENOTDIR : failure.Error);
}

// False, with why in error, where something other than a regular file stands at path (a folder,
// a FIFO, a device, or a link to one): it was not the game's, and it stays as it is.
bool IsReplaceable(const std::string& path, std::string& error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
  error = OneLine(path) + " is not a regular file, so it is left as it is";
  return false;
}

}  // namespace

bool ReadSettings(const std::string& path, Settings& settings) {
  settings = Settings{};
  std::string bytes;
  switch (ReadWholeFile(path, bytes)) {
    case FileRead::Missing: return true;
    case FileRead::Refused: return false;
    case FileRead::Read: break;
  }
  if (bytes.find('\0') != std::string::npos) {
    RefuseFile(path, "holds a NUL byte, so it is not text");
    return false;
  }

  if (const int line = ReadIniText(bytes, settings.Entries); line != 0) {
    settings = Settings{};
    RefuseFile(path, "is not INI: line " + std::to_string(line) +
                         " is neither a section, an entry nor a comment");
    return false;
  }

  // The known keys, the last valid value of each winning; one line for all the values that are
  // not valid, with the first of each key.
  std::string ignored;
  std::vector<std::string_view> ignoredKeys;
  for (const IniEntry& entry : settings.Entries) {
    if (!IsKnownKey(entry) || ReadKnownValue(entry, settings)) continue;
    const auto same = [&](std::string_view key) { return SameLetterCaseAside(key, entry.Key); };
    if (std::find_if(ignoredKeys.begin(), ignoredKeys.end(), same) != ignoredKeys.end()) continue;
    ignoredKeys.push_back(entry.Key);
    ignored += (ignored.empty() ? "" : ", ") + entry.Key;
    ignored += " = \"" + OneLine(entry.Value, 40) + "\"";
  }
  if (!ignored.empty()) ignored = "ignored invalid values: " + ignored;
  // A key or button of two lanes: both lanes take their default controls.
  const std::vector<int> reset = ResetSharedControls(settings.Controls);
  if (!reset.empty()) {
    ignored += ignored.empty() ? "lanes " : "; lanes ";
    for (size_t i = 0; i < reset.size(); ++i) ignored += (i ? ", " : "") + std::to_string(reset[i]);
    ignored += " shared a key or button and have their defaults";
  }
  if (!ignored.empty()) {
    std::fprintf(stderr, "korundel: settings file %s: %s\n", OneLine(path).c_str(), ignored.c_str());
  }
  return true;
}

bool WriteSettings(const std::string& path, const Settings& settings, std::string& error) {
  if (path.empty()) {
    error = "no path for the settings file";
    return false;
  }
  if (!IsReplaceable(path, error)) return false;
  const std::string folder = FolderOf(path);
  FolderFailure failure;
  if (!MakeFolders(folder, failure)) {
    error = FolderError(folder, failure);
    return false;
  }
  return WriteWholeFile(path, SettingsText(settings), error);
}

bool SetAsideAndWriteSettings(const std::string& path, const Settings& settings, std::string& aside,
                              std::string& error) {
  aside.clear();
  // The new file goes where the old one was, so that a link to it stays a link. What is not a
  // regular file is not set aside: WriteSettings leaves it as it is.
  const std::string file = FileWrittenFor(path);
  struct stat st;
  std::string why;
  if (IsReplaceable(path, why) && lstat(file.c_str(), &st) == 0 && !SetAsideDamaged(file, aside, why)) {
    error = OneLine(file) + " couldn't be read and can't be set aside: " + why;
    return false;
  }
  if (!aside.empty()) {
    std::fprintf(stderr, "korundel: settings file %s couldn't be read and is set aside as %s; "
                 "new settings take its place\n", OneLine(file).c_str(), OneLine(aside).c_str());
  }
  return WriteSettings(file, settings, error);
}

std::string SettingsPath() {
  bool hasFolder;
  const std::string config = UserFolder("XDG_CONFIG_HOME", ".config", hasFolder);
  return hasFolder ? config + "/korundel/settings.ini" : "";
}
