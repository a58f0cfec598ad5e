// Titles and song names made safe, one pass over the bytes.
#include "charting/song_names.h"

#include "platform/utf8.h"

namespace {

// text cut to at most most bytes where a character starts (text is valid UTF-8).
std::string CutAtCharacter(std::string text, size_t most) {
  if (text.size() <= most) return text;
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Whether the UTF-8 character at text[i] (of length bytes) is a control character or a line
// break: C0, DEL, C1 (U+0080 to U+009F), U+2028 and U+2029.
bool IsControl(std::string_view text, size_t i, size_t length) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  if (length == 1) return byte(0) < 0x20 || byte(0) == 0x7F;
  if (length == 2) return byte(0) == 0xC2 && byte(1) < 0xA0;
  return length == 3 && byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9);
}

size_t CharacterLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

std::string SafeTitle(std::string_view text) {
  std::string title;
  size_t i = 0;
  // Past this, nothing more can be kept: a long tag costs no more than its first part.
  while (i < text.size() && title.size() <= LongestSongName) {
    const size_t valid = ValidUtf8Prefix(text.substr(i, 4));
    const size_t length = CharacterLength(static_cast<unsigned char>(text[i]));
    if (valid < length) {  // a stray byte, or a character cut off or out of range
      title += '?';
      ++i;
      continue;
    }
    const bool space = text[i] == ' ' || IsControl(text, i, length);
    if (!space) title.append(text.substr(i, length));
    else if (!title.empty() && title.back() != ' ') title += ' ';
    i += length;
  }
  title = CutAtCharacter(std::move(title), LongestSongName);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

std::string SafeSongName(std::string_view title) {
  std::string name = SafeTitle(title);
  for (char& c : name) {
    switch (c) {
      case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  const size_t first = name.find_first_not_of(". ");
  if (first == std::string::npos) return "song";
  name = name.substr(first, name.find_last_not_of(". ") - first + 1);
  return name;
}

std::string NumberedSongName(const std::string& name, int n) {
  if (n <= 1) return name;
  const std::string suffix = "-" + std::to_string(n);
  std::string base = CutAtCharacter(name, LongestSongName - suffix.size());
  return base + suffix;
}
