// The settings file's text, INI as the game reads it: "[section]" lines, "key = value" entries,
// values continued on indented lines, ";" and "#" comments. Read into entries and written back;
// what the sections and keys mean is settings_file.cpp's business.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// One key = value line of the file, with its continuation lines, under its section.
struct IniEntry {
  std::string Section;  // "" before any section line
  std::string Key;
  std::string Value;    // a continued value's lines joined with '\n'
};

// text without the white space (isspace) around it.
std::string_view Trim(std::string_view text);

// Appends the entries of text to entries, in the text's order. Lines end at '\n'; a byte order
// mark opens the first. Around a line, a name and a value, white space (isspace) is dropped. A
// line that is blank or begins with ';' or '#' is a comment. An indented line after an entry with
// a key (no section line between) continues its value, comments and all. "[name]" starts a
// section; anything after its ']' is ignored. Otherwise "key = value" or "key: value" at the
// first '=' or ':', the value cut at a ';' after white space. A ';' after white space before the
// ']', '=' or ':' makes the line none of these. Returns 0 where every line is one of these, else
// the number (from 1) of the first line that isn't.
int ReadIniText(std::string_view text, std::vector<IniEntry>& entries);

// entries as text, grouped by section (bytes compared) in the order each section first appears;
// the entries with no section first, without a section line, and a blank line before each section
// line. Left out: an entry whose section or key wouldn't read back as itself (another section or
// key, a comment, a line that isn't INI) or that holds a NUL byte, and a section with no entry
// written. A value is written as it is: what reading drops from one (outer white space, blank and
// comment lines, a comment after a ';') is lost, which a value that was read never has.
std::string IniText(const std::vector<IniEntry>& entries);
