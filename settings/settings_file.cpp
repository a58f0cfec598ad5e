// The settings file: found under the XDG config folder, read whole with POSIX calls and parsed by
// inih, written whole by platform/file_writing.h. Needs libinih (Debian's build, whose parser
// options are variables).
#include "settings/settings.h"
#include "settings/user_folders.h"

#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/file_writing.h"

Settings PlayerSettings;

namespace {

// Larger files are refused unread: the game writes a few hundred bytes.
constexpr size_t MaxFileSize = 64 * 1024;

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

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

// The parser options this reading depends on, set for one parse and put back afterwards. They
// are the library's globals, so two reads must not run at once. inih cuts a line longer than
// its line buffer into pieces and parses each piece as a line of its own, so the buffer is made
// large enough for the longest line of the text; in Debian's build it is an array on the stack,
// at most 64 KiB here.
class ParserOptions {
 public:
  explicit ParserOptions(int maxLine)
      : maxLine_(ini_max_line), multiline_(ini_allow_multiline), bom_(ini_allow_bom),
        inlineComments_(ini_allow_inline_comments), noValue_(ini_allow_no_value),
        stopOnFirstError_(ini_stop_on_first_error) {
    ini_max_line = maxLine;
    ini_allow_multiline = true;
    ini_allow_bom = true;
    ini_allow_inline_comments = true;
    ini_allow_no_value = false;
    ini_stop_on_first_error = false;
  }
  ~ParserOptions() {
    ini_max_line = maxLine_;
    ini_allow_multiline = multiline_;
    ini_allow_bom = bom_;
    ini_allow_inline_comments = inlineComments_;
    ini_allow_no_value = noValue_;
    ini_stop_on_first_error = stopOnFirstError_;
  }
  ParserOptions(const ParserOptions&) = delete;
  ParserOptions& operator=(const ParserOptions&) = delete;

 private:
  int maxLine_;
  bool multiline_, bom_, inlineComments_, noValue_, stopOnFirstError_;
};

// The length of the longest line of text, its line end included.
size_t LongestLine(std::string_view text) {
  size_t longest = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t length = end == std::string_view::npos ? text.size() : end + 1;
    longest = std::max(longest, length);
    text.remove_prefix(length);
  }
  return longest;
}

// One parse: inih reads the text a line at a time through LineReader, so that OnEntry knows the
// line it is called for.
//
// A line that begins with white space, after an entry, continues that entry's value: inih calls
// the handler again with the same key. The value then holds its lines joined with '\n'. The line
// tells a continuation apart from a second line with the same key, and the key from inih, which
// keeps only its first 49 bytes for a continuation, is not needed.
struct Parse {
  std::string_view rest;     // the text not yet handed to inih
  std::string_view line;     // the line inih is parsing now, as in the text
  int lineNumber = 0;        // line's, from 1
  bool lineTooLong = false;  // a line didn't fit inih's buffer: the parse is not to be trusted
  bool entryOnLine = false;  // OnEntry was called for the current line
  bool headerSinceEntry = false;
  std::string header;        // the name on the last section line, whole (inih keeps 49 bytes)
  std::vector<SettingsEntry>* entries = nullptr;
};

// A line that is neither blank nor a comment.
bool HasContent(std::string_view line, bool first) {
  if (first && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
  return !line.empty() && line.front() != ';' && line.front() != '#';
}

char* LineReader(char* buffer, int size, void* stream) {
  Parse& parse = *static_cast<Parse*>(stream);
  // A line inih parsed without calling OnEntry, neither blank nor a comment, was a section line
  // (or an error, which refuses the whole file anyway).
  if (parse.lineNumber > 0 && !parse.entryOnLine && HasContent(parse.line, parse.lineNumber == 1)) {
    parse.headerSinceEntry = true;
    std::string_view name = parse.line;
    const size_t open = name.find('[');
    name.remove_prefix(open == std::string_view::npos ? name.size() : open + 1);
    parse.header = name.substr(0, name.find(']'));
  }
  parse.entryOnLine = false;
  if (parse.rest.empty() || size < 2) return nullptr;
  const size_t end = parse.rest.find('\n');
  const size_t length = end == std::string_view::npos ? parse.rest.size() : end + 1;
  if (length > static_cast<size_t>(size) - 1) {
    parse.lineTooLong = true;
    return nullptr;
  }
  parse.line = parse.rest.substr(0, length);
  ++parse.lineNumber;
  parse.rest.remove_prefix(length);
  std::memcpy(buffer, parse.line.data(), length);
  buffer[length] = '\0';
  return buffer;
}

int OnEntry(void* user, const char* section, const char* key, const char* value) {
  Parse& parse = *static_cast<Parse*>(user);
  std::vector<SettingsEntry>& entries = *parse.entries;
  parse.entryOnLine = true;
  // inih continues only a value whose key is not empty.
  const bool continuation = !parse.line.empty() && IsSpace(parse.line.front()) &&
                            !parse.headerSinceEntry && !entries.empty() &&
                            !entries.back().key.empty();
  parse.headerSinceEntry = false;
  if (continuation) {
    entries.back().value += '\n';
    entries.back().value += value;
    return 1;
  }
  const std::string_view cut = section;
  entries.push_back({parse.header.starts_with(cut) ? parse.header : std::string(cut), key, value});
  return 1;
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
const char* const KnownSections[] = {"window", "controls", "sound"};
const char* const WindowKeys[] = {"width", "height", "maximised", "fullscreen", "scaling"};
const char* const LaneKeys[LaneCount] = {"lane1", "lane2", "lane3", "lane4", "lane5",
                                         "lane6", "lane7", "lane8", "lane9"};

bool IsKnownSection(std::string_view section) {
  for (const char* known : KnownSections)
    if (SameLetterCaseAside(section, known)) return true;
  return false;
}

template <size_t N>
int IndexOf(std::string_view key, const char* const (&keys)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (SameLetterCaseAside(key, keys[i])) return static_cast<int>(i);
  return -1;
}

bool IsKnownKey(const SettingsEntry& entry) {
  const std::string_view section = entry.section, key = entry.key;
  if (SameLetterCaseAside(section, "window")) return IndexOf(key, WindowKeys) >= 0;
  if (SameLetterCaseAside(section, "controls")) return IndexOf(key, LaneKeys) >= 0;
  return SameLetterCaseAside(section, "sound") && SameLetterCaseAside(key, "offset");
}

// One known key's value into settings; false where the value is not one the key takes.
bool ReadKnownValue(const SettingsEntry& entry, Settings& settings) {
  const std::string_view key = entry.key;
  WindowSettings& window = settings.window;
  if (const int lane = IndexOf(key, LaneKeys); lane >= 0)
    return ReadLaneText(entry.value, settings.controls.lanes[lane]);
  if (SameLetterCaseAside(key, "offset")) {
    long long offset;
    if (!ParseInteger(entry.value, offset)) return false;
    settings.controls.soundOffset =
        static_cast<int>(std::clamp<long long>(offset, MinSoundOffset, MaxSoundOffset));
    return true;
  }
  if (SameLetterCaseAside(key, "width")) {
    return ParseSize(entry.value, MinWindowWidth, window.width);
  }
  if (SameLetterCaseAside(key, "height")) {
    return ParseSize(entry.value, MinWindowHeight, window.height);
  }
  if (SameLetterCaseAside(key, "maximised")) return ParseBool(entry.value, window.maximised);
  if (SameLetterCaseAside(key, "fullscreen")) return ParseBool(entry.value, window.fullscreen);
  return ParseScaling(entry.value, window.scaling);
}

// ---- Writing ----

// Whether an entry written as a line reads back as an entry (other entries' lines never break
// it): a key or a section that would read as another section, a comment, a parse error or a
// different key is left out of the file, as is a NUL byte anywhere, which makes the whole file
// unreadable. A value loses what inih strips from it (outer spaces, blank and comment lines,
// inline comments), which a value that was read never has.
bool IsWritable(const SettingsEntry& entry) {
  const auto hasCommentAfterSpace = [](std::string_view text) {
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] == ';' && IsSpace(text[i - 1])) return true;
    }
    return false;
  };
  const std::string_view section = entry.section, key = entry.key, value = entry.value;
  if (section.find_first_of(std::string_view("]\n\r\0", 4)) != std::string_view::npos ||
      hasCommentAfterSpace(section)) {
    return false;
  }
  if (key.find_first_of(std::string_view("=:\n\r\0", 5)) != std::string_view::npos ||
      hasCommentAfterSpace(key) || value.find('\0') != std::string_view::npos) {
    return false;
  }
  if (!key.empty() && (key.front() == '[' || key.front() == ';' || key.front() == '#' ||
                       IsSpace(key.front()) || IsSpace(key.back()))) {
    return false;
  }
  // A line that follows an entry with no key is not a continuation.
  return !key.empty() || value.find('\n') == std::string_view::npos;
}

// "key = value", a value of several lines continued on lines that begin with a tab. No key: "=
// value", as " = value" would continue the entry before.
void AppendEntry(std::string& text, std::string_view key, std::string_view value) {
  text.append(key).append(key.empty() ? "= " : " = ");
  for (char c : value) {
    text += c;
    if (c == '\n') text += '\t';
  }
  text += '\n';
}

// The entries of a known section that the game doesn't know, as they were.
void AppendUnknownEntries(std::string& text, const Settings& settings, std::string_view section) {
  for (const SettingsEntry& entry : settings.entries) {
    if (SameLetterCaseAside(entry.section, section) && !IsKnownKey(entry) && IsWritable(entry))
      AppendEntry(text, entry.key, entry.value);
  }
}

std::string SettingsText(const Settings& settings) {
  const WindowSettings& window = settings.window;
  std::string text;
  // Entries before any section line come first, where they were.
  for (const SettingsEntry& entry : settings.entries) {
    if (entry.section.empty() && IsWritable(entry)) AppendEntry(text, entry.key, entry.value);
  }
  if (!text.empty()) text += '\n';
  text += "[window]\n";
  AppendEntry(text, "width", std::to_string(window.width));
  AppendEntry(text, "height", std::to_string(window.height));
  AppendEntry(text, "maximised", window.maximised ? "true" : "false");
  AppendEntry(text, "fullscreen", window.fullscreen ? "true" : "false");
  AppendEntry(text, "scaling", window.scaling == ScalingStyle::Sharp ? "sharp" : "smooth");
  AppendUnknownEntries(text, settings, "window");
  text += "\n[controls]\n";
  for (int lane = 0; lane < LaneCount; ++lane)
    AppendEntry(text, LaneKeys[lane], LaneText(settings.controls.lanes[lane]));
  AppendUnknownEntries(text, settings, "controls");
  text += "\n[sound]\n";
  AppendEntry(text, "offset", std::to_string(settings.controls.soundOffset));
  AppendUnknownEntries(text, settings, "sound");
  // Every other section in the order it first appears, with all of its entries.
  std::vector<std::string_view> written;
  for (const SettingsEntry& first : settings.entries) {
    const std::string_view section = first.section;
    if (section.empty() || IsKnownSection(section)) continue;
    if (std::find(written.begin(), written.end(), section) != written.end()) continue;
    written.push_back(section);
    std::string lines;
    for (const SettingsEntry& entry : settings.entries) {
      if (entry.section == section && IsWritable(entry)) AppendEntry(lines, entry.key, entry.value);
    }
    if (!lines.empty()) text.append("\n[").append(section).append("]\n").append(lines);
  }
  return text;
}

// Why the settings' folder can't be made, as the player has always been told: a file standing
// higher up on the way is mkdir's own "Not a directory" for the folder.
std::string FolderError(const std::string& folder, const FolderFailure& failure) {
  if (failure.notAFolder && failure.path == folder) return folder + " is not a folder";
  return "can't create " + (failure.notAFolder ? folder : failure.path) + ": " +
         ErrorText(failure.notAFolder ? ENOTDIR : failure.error);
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

  Parse parse;
  parse.rest = bytes;
  parse.entries = &settings.entries;
  int result;
  {
    // Room for the longest line, its line end and inih's closing NUL, with some to spare.
    const ParserOptions options(static_cast<int>(LongestLine(bytes) + 3));
    result = ini_parse_stream(LineReader, &parse, OnEntry, &parse);
  }
  if (result != 0 || parse.lineTooLong) {
    settings = Settings{};
    RefuseFile(path, parse.lineTooLong ? std::string("has a line too long to parse")
                                       : "is not INI: line " + std::to_string(result) +
                                             " is neither a section, an entry nor a comment");
    return false;
  }

  // The known keys, the last valid value of each winning; one line for all the values that are
  // not valid, with the first of each key.
  std::string ignored;
  std::vector<std::string_view> ignoredKeys;
  for (const SettingsEntry& entry : settings.entries) {
    if (!IsKnownKey(entry) || ReadKnownValue(entry, settings)) continue;
    const auto same = [&](std::string_view key) { return SameLetterCaseAside(key, entry.key); };
    if (std::find_if(ignoredKeys.begin(), ignoredKeys.end(), same) != ignoredKeys.end()) continue;
    ignoredKeys.push_back(entry.key);
    ignored += (ignored.empty() ? "" : ", ") + entry.key;
    ignored += " = \"" + OneLine(entry.value, 40) + "\"";
  }
  if (!ignored.empty()) ignored = "ignored invalid values: " + ignored;
  // A key or button of two lanes: both lanes take their default controls.
  const std::vector<int> reset = ResetSharedControls(settings.controls);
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
  const std::string folder = FolderOf(path);
  FolderFailure failure;
  if (!MakeFolders(folder, failure)) {
    error = FolderError(folder, failure);
    return false;
  }
  return WriteWholeFile(path, SettingsText(settings), error);
}

std::string SettingsPath() {
  bool hasFolder;
  const std::string config = UserFolder("XDG_CONFIG_HOME", ".config", hasFolder);
  return hasFolder ? config + "/korundel/settings.ini" : "";
}
