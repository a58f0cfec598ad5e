// The chart tool's JSON and warnings, built from the game's own chart reader, song listing and
// note frames. Needs songs/, the play rules and cp932; it never loads sounds or fonts.
#include "tools/chart_json.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/cp932.h"
#include "platform/regular_file.h"
#include "songs/catalogue.h"
#include "songs/play_rules.h"

namespace {

using Json = nlohmann::ordered_json;

// Reads charts through the game's reader and writes what it finds as JSON text. InspectChartJson
// reads one chart into a record and its details, has ChartWarnings weigh the two together, and
// builds a document; ListSongsJson does a lighter read for each chart in a folder, without details
// or warnings. Both hand their document to JsonText, where WriteJson walks it recursively and
// JsonString and JsonTime format the leaves. Titles and file names are turned into UTF-8 before
// they enter a document, because JsonString copies bytes from 0x20 up as they are, apart from
// escaping quotes and backslashes.
constexpr const char* DifficultyNames[3] = {"Basic", "Advanced", "Extreme"};
constexpr const char* DifficultyKeys[3] = {"basic", "advanced", "extreme"};

// JsonTime returns "nan", "inf" and "-inf" with JSON quotes around them, which would look wrong in
// the middle of a sentence. Its result is never empty, so front() has a character to look at.
std::string TimeText(double seconds) {
  std::string text = JsonTime(seconds);
  if (text.front() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

std::string At(int difficulty, int line) {
  return std::string(DifficultyNames[difficulty]) + ", line " + std::to_string(line) + ": ";
}

// The music delay is line 3 of the file; the game reads it as it stands, however odd.
void WarnAboutMusicDelay(int delayMs, std::vector<std::string>& warnings) {
  // A delay above this draws a warning; one of exactly 60000 ms does not.
  constexpr int LongestSensibleDelayMs = 60000;
  const std::string where = "line 3: the music delay " + std::to_string(delayMs) + " ms ";
  if (delayMs < 0) {
    warnings.push_back(where + "is below 0; the music can't start before the play, so the game "
                       "starts it at once, in the play's first frame.");
  } else if (delayMs > LongestSensibleDelayMs) {
    warnings.push_back(where + "is over a minute (" + std::to_string(LongestSensibleDelayMs) +
                       " ms); the music starts only that long into the play, and the play can't "
                       "end before the music has played. About " +
                       std::to_string(std::lround(PerfectMiddleMs)) +
                       " ms puts chart times at times in the song.");
  }
}

// The file line of a difficulty's entry i (0 if the details don't reach it).
int LineOf(const ChartReadDetails& details, int difficulty, int i) {
  // The result is used only in message text, so 0 can stand for an unknown line; file lines count
  // from 1.
  const auto& entries = details.entries[difficulty];
  return i < static_cast<int>(entries.size()) ? entries[i].line : 0;
}

// The details' entry i must describe the record's note i, since line numbers and parse results
// come from one and times and lanes from the other. The parsing and lane tests come first and
// don't stop the frame tests, so a note in lane 12 that is also out of order draws both warnings.
void WarnAboutDifficulty(const SongRecord& record, const ChartReadDetails& details, int d,
                         std::vector<std::string>& warnings) {
  const auto& entries = details.entries[d];
  const int kept = std::min(record.ChartCounts[d], MaxChartNotes);
  for (int i = 0; i < kept; ++i) {
    const double time = record.ChartTimes[d][i];
    const int lane = record.ChartLanes[d][i];
    const int line = LineOf(details, d, i);
    // The fallback of 2 means "time and lane both read", which sends a note without an entry on to
    // the lane test.
    const int fields = i < static_cast<int>(entries.size()) ? entries[i].fieldsScanned : 2;
    const std::string where = At(d, line);

    // An unparsed line already tells of its lane 0, so it gets no lane warning of its own.
    if (fields < 0) {
      warnings.push_back(where + "a blank line among the notes still counts as a note, at " +
                         TimeText(time) + " s in lane " + std::to_string(lane) +
                         "; it falls unseen, can't be hit and counts as a miss. Remove the line.");
    } else if (fields == 0) {
      warnings.push_back(where + "not a note line (\"seconds,lane\"); the game still reads it as "
                         "a note at " + TimeText(time) + " s in lane " + std::to_string(lane) +
                         ", which falls unseen, can't be hit and counts as a miss.");
    } else if (fields == 1) {
      warnings.push_back(where + "no lane after the time (\"seconds,lane\"); the game reads a "
                         "note at " + TimeText(time) + " s in lane 0, which falls unseen, can't "
                         "be hit and counts as a miss.");
    } else if (!LaneExists(lane)) {
      warnings.push_back(where + "lane " + std::to_string(lane) + " is outside 1 to 9; the note "
                         "falls unseen, can't be hit and counts as a miss.");
    }

    // The play spawns the next note when the frame counter equals its frame, at most one a
    // frame; a note whose frame the counter has passed never spawns and holds back every note
    // after it.
    const int frame = FrameOfTime(time);
    // The frame is recomputed from the previous note's time rather than carried over, so a note is
    // compared with its direct neighbour even when that neighbour was itself reported.
    const int before = i > 0 ? FrameOfTime(record.ChartTimes[d][i - 1]) : 0;
    const std::string never = "; this note never appears in play, and neither does any note "
                              "after it.";
    // Infinite and NaN times are caught before the frame is looked at. The INT_MIN test then has
    // to precede the test for negative frames, which would also match it.
    if (!std::isfinite(time)) {
      warnings.push_back(where + "the time " + TimeText(time) + " is not a finite number of seconds" + never);
    } else if (frame == INT_MIN) {
      warnings.push_back(where + "the time " + TimeText(time) + " s is beyond any frame the game "
                         "counts to" + never);
    } else if (frame < 0) {
      warnings.push_back(where + "the time " + TimeText(time) + " s is before the play starts "
                         "(frame " + std::to_string(frame) + ")" + never);
    } else if (i > 0 && frame < before) {
      warnings.push_back(where + "the note at " + TimeText(time) + " s (frame " +
                         std::to_string(frame) + ") comes before the one on line " +
                         std::to_string(LineOf(details, d, i - 1)) + " (" +
                         TimeText(record.ChartTimes[d][i - 1]) + " s, frame " +
                         std::to_string(before) + ")" + never + " Keep the notes in time order.");
    } else if (i > 0 && frame == before) {
      warnings.push_back(where + "the note at " + TimeText(time) + " s falls on frame " +
                         std::to_string(frame) + " (60 a second) like the one on line " +
                         std::to_string(LineOf(details, d, i - 1)) + "; each extra note on a "
                         "frame delays every later note by one frame, so the chart drifts "
                         "behind the music.");
    }
  }

  // This total comes from the details, which also list the entries past the limit, so the dropped
  // notes can be counted and the first of them located by line.
  const int total = static_cast<int>(entries.size());
  if (total > MaxChartNotes) {
    warnings.push_back(At(d, entries[MaxChartNotes].line) + "this is note " +
                       std::to_string(MaxChartNotes + 1) + " of " + std::to_string(total) +
                       "; the game keeps only the first " + std::to_string(MaxChartNotes) +
                       ", so the last " + std::to_string(total - MaxChartNotes) +
                       " (from here on) are dropped.");
  }
}

Json Levels(const SongRecord& record) {
  return Json::array({record.Levels[Basic], record.Levels[Advanced], record.Levels[Extreme]});
}

// True for an array holding nothing but numbers, which JsonText keeps on one line.
bool IsArrayOfNumbers(const Json& value) {
  // An empty array passes too, as all_of holds for no items, but WriteJson has already written
  // "[]" by the time it asks.
  return value.is_array() &&
         std::all_of(value.begin(), value.end(), [](const Json& item) { return item.is_number(); });
}

// Appends value to out. An object at the top puts each member on its own line, indented by two
// spaces per level, while an array puts each item on its own line and keeps everything inside that
// item on one line. So {"levels": [1, 2, 3]} becomes a brace, an indented line with the key and
// the whole array, and a closing brace.
void WriteJson(const Json& value, bool oneLine, int depth, std::string& out) {
  switch (value.type()) {
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    // Floats go through JsonTime because JSON has no NaN or infinity; those come out as quoted
    // strings and the document stays parseable.
    case Json::value_t::number_float: out += JsonTime(value.get<double>()); return;
    case Json::value_t::string: out += JsonString(value.get_ref<const std::string&>()); return;
    case Json::value_t::array:
    case Json::value_t::object: break;
    default: out += "null"; return;
  }
  const bool array = value.is_array();
  if (value.empty()) {
    out += array ? "[]" : "{}";
    return;
  }
  // Once set, this holds for everything nested below, because it is passed down in the recursive
  // call.
  oneLine = oneLine || IsArrayOfNumbers(value);
  // The separator carries its own line break. At depth 0 it is a newline and two spaces; on one
  // line it is empty, so the first item follows the bracket directly.
  const std::string indent = oneLine ? "" : "\n" + std::string(2 * (depth + 1), ' ');
  out += array ? '[' : '{';
  for (auto item = value.begin(); item != value.end(); ++item) {
    out += item == value.begin() ? indent : (oneLine ? ", " : "," + indent);
    // key() is valid only on an object's iterator and throws on an array's, so the test has to
    // stay.
    if (!array) out += JsonString(item.key()) + ": ";
    // Passing array as well is what makes each song of a list, or each [time, lane] pair, take a
    // single line.
    WriteJson(*item, oneLine || array, depth + 1, out);
  }
  if (!oneLine) out += "\n" + std::string(2 * depth, ' ');
  out += array ? ']' : '}';
}

std::string HexBytes(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // The unsigned type matters: a byte such as 0x83 in a signed char would be negative, and c >> 4
  // would index before the digits.
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Walks the bytes one character at a time: the lead byte tells how many continuation bytes follow
// and gives the top bits of the code. For C3 A9, the lead leaves 3 and the next byte adds 0x29,
// giving 0xE9. An empty string counts as valid.
bool IsValidUtf8(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = bytes[i];
    int more;
    unsigned code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // Leads C0 and C1 are left out of this range because they could only start overlong forms,
      // which is why the overlong test below needs no case for two bytes.
      more = 1;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // i + more is the index of the character's last byte, so it must be below the size before the
    // loop reads that far.
    if (i + more >= bytes.size()) return false;  // cut off
    for (int k = 1; k <= more; ++k) {
      const unsigned char next = bytes[i + k];
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((more == 2 && code < 0x800) || (more == 3 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += more + 1;
  }
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts. The fields of st are read
  // only after stat has succeeded.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string JsonTime(double seconds) {
  if (std::isnan(seconds)) return "\"nan\"";
  if (std::isinf(seconds)) return seconds > 0 ? "\"inf\"" : "\"-inf\"";
  // to_chars without a precision gives the shortest digits that read back to the same double,
  // and never depends on the locale.
  char buffer[64];
  // The shortest form of a double is far below 64 characters. No terminator is written, so the
  // string is built up to result.ptr; 2.0 comes out as 2.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return std::string(buffer, result.ptr);
}

std::string JsonText(const nlohmann::ordered_json& document) {
  std::string text;
  WriteJson(document, false, 0, text);
  return text + "\n";
}

std::string FileNameText(const std::string& bytes) {
  // Bytes that are valid in both encodings are taken as UTF-8; plain ASCII names therefore pass
  // through untouched.
  return IsValidUtf8(bytes) ? bytes : Cp932ToUtf8(bytes);
}

// An unopened file gives its one sentence and nothing else, as the record then holds no content to
// judge. The delay is checked before the BASIC test so that its warning appears even when no notes
// were read.
std::vector<std::string> ChartWarnings(const SongRecord& record, const ChartReadDetails& details) {
  if (!details.opened) {
    return {"the file can't be opened (missing, unreadable or not a regular file); the game "
            "shows the song with an empty title, levels 0 and no notes."};
  }
  std::vector<std::string> warnings;
  WarnAboutMusicDelay(record.MusicDelay, warnings);
  if (!details.foundBasic) {
    warnings.push_back("no line from line 4 on reads exactly \"BASIC\" (nothing else on the "
                       "line, not even spaces), so nothing in the file is read as notes.");
    return warnings;
  }
  for (int d = Basic; d <= Extreme; ++d) WarnAboutDifficulty(record, details, d, warnings);
  return warnings;
}

std::string InspectChartJson(const std::string& path) {
  // A record holds every table of a song; it lives on the heap rather than the stack.
  const auto record = std::make_unique<SongRecord>();
  ChartReadDetails details;
  ReadChartFile(*record, path, &details);

  Json notes = Json::object();
  for (int d = Basic; d <= Extreme; ++d) {
    // kept refers into notes, and an ordered_json object stores its members in a vector, so adding
    // the next key can move them. The reference is therefore used only until the loop goes on to
    // the next difficulty.
    Json& kept = notes[DifficultyKeys[d]] = Json::array();
    // The braces around two numbers make an array, so a note at 1.5 s in lane 3 is stored as [1.5,
    // 3].
    for (int i = 0; i < std::min(record->ChartCounts[d], MaxChartNotes); ++i)
      kept.push_back({record->ChartTimes[d][i], record->ChartLanes[d][i]});
  }
  const Json json = {
      {"title", Cp932ToUtf8(record->Title)},
      {"title_hex", HexBytes(record->Title)},
      {"levels", Levels(*record)},
      {"music_delay", record->MusicDelay},
      {"notes", notes},
      {"warnings", ChartWarnings(*record, details)},
  };
  return JsonText(json);
}

std::string ListSongsJson(const std::string& gameFolder) {
  // The same walk as the game's catalogue, less the sounds and fonts it loads.
  std::vector<std::string> names = ListChartFiles(gameFolder + "/txt/");
  // Cutting the tail leaves the indexes of the remaining songs unchanged.
  if (names.size() > MaxSongs) names.resize(MaxSongs);

  Json list = Json::array();
  for (size_t i = 0; i < names.size(); ++i) {
    // A fresh record for each song keeps anything from the previous chart out of this one.
    const auto record = std::make_unique<SongRecord>();
    // The base name has to be set before the read, because the chart's path and the music path are
    // both built from it.
    SetBaseName(*record, names[i]);
    ReadChartFile(*record, gameFolder + "/txt/" + record->BaseName + ".txt", nullptr);
    // The MP3 the game plays: music/NAME.mp3, or the file named so letter case aside.
    const std::string musicPath = FindFile(gameFolder + "/music/" + record->BaseName + ".mp3");
    // Keeps the file name as FindFile returned it, so a match that differs in letter case shows
    // its real spelling: a path ending in /music/Song.MP3 gives music/Song.MP3. Without a slash,
    // npos + 1 wraps to 0 and the whole string is kept.
    const std::string music = "music/" + musicPath.substr(musicPath.rfind('/') + 1);
    // The counts are the record's own figures, without the cap that InspectChartJson applies to
    // its notes.
    list.push_back({
        {"index", i},
        {"file", FileNameText(names[i])},
        {"base_name", FileNameText(record->BaseName)},
        {"title", Cp932ToUtf8(record->Title)},
        {"levels", Levels(*record)},
        {"counts", {record->ChartCounts[Basic], record->ChartCounts[Advanced],
                    record->ChartCounts[Extreme]}},
        {"music", FileNameText(music)},
        {"music_found", IsRegularFile(musicPath)},
    });
  }
  return JsonText(list);
}
