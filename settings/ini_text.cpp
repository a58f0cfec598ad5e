// The settings file's INI text read a line at a time into entries, and entries written back as
// lines that read back as the same entries.
#include "settings/ini_text.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Where a section name, a key or a value ends in text: at the first byte of ends, or at a ';'
// after white space, which begins a comment; text.size() where neither comes.
size_t EndOf(std::string_view text, std::string_view ends) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (ends.find(text[i]) != std::string_view::npos) return i;
    if (text[i] == ';' && i > 0 && IsSpace(text[i - 1])) return i;
  }
  return text.size();
}

// Whether an entry written as a line reads back as an entry (other entries' lines never break
// it): a key or a section that would read as another section, a comment, a line that isn't INI
// or a different key is left out of the file, as is a NUL byte anywhere, which makes the whole
// file unreadable.
bool IsWritable(const IniEntry& entry) {
  const auto hasCommentAfterSpace = [](std::string_view text) { return EndOf(text, "") < text.size(); };
  const std::string_view section = entry.Section, key = entry.Key, value = entry.Value;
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

}  // namespace

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

int ReadIniText(std::string_view text, std::vector<IniEntry>& entries) {
  std::string section;
  bool continues = false;  // an indented line continues entries.back()
  int firstBad = 0;
  for (int number = 1; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    const std::string_view content = Trim(line);
    if (content.empty() || content.front() == ';' || content.front() == '#') continue;
    if (continues && IsSpace(line.front())) {
      entries.back().Value.append("\n").append(content);
      continue;
    }
    if (content.front() == '[') {
      const size_t close = 1 + EndOf(content.substr(1), "]");
      if (close < content.size() && content[close] == ']') {
        section = content.substr(1, close - 1);
        continues = false;
        continue;
      }
    } else if (const size_t equals = EndOf(content, "=:");
               equals < content.size() && content[equals] != ';') {
      const std::string_view value = content.substr(equals + 1);
      entries.push_back({section, std::string(Trim(content.substr(0, equals))),
                         std::string(Trim(value.substr(0, EndOf(value, ""))))});
      continues = !entries.back().Key.empty();
      continue;
    }
    if (firstBad == 0) firstBad = number;
  }
  return firstBad;
}

std::string IniText(const std::vector<IniEntry>& entries) {
  std::vector<std::string_view> sections = {""};
  for (const IniEntry& entry : entries) {
    if (std::find(sections.begin(), sections.end(), entry.Section) == sections.end()) {
      sections.push_back(entry.Section);
    }
  }
  std::string text;
  for (const std::string_view section : sections) {
    std::string lines;
    for (const IniEntry& entry : entries) {
      if (entry.Section == section && IsWritable(entry)) AppendEntry(lines, entry.Key, entry.Value);
    }
    if (lines.empty()) continue;
    if (!section.empty()) text.append(text.empty() ? "[" : "\n[").append(section).append("]\n");
    text += lines;
  }
  return text;
}
