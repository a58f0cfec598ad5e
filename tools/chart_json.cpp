// The chart tool's JSON and warnings, built from the game's own chart reader, song listing and
// note frames. Needs songs/, scenes/play_state and cp932; it never loads sounds or fonts.
#include "tools/chart_json.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/cp932.h"
#include "platform/regular_file.h"
#include "scenes/play_state.h"
#include "songs/catalogue.h"

namespace {

constexpr const char* DifficultyNames[3] = {"Basic", "Advanced", "Extreme"};
constexpr const char* DifficultyKeys[3] = {"basic", "advanced", "extreme"};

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
  constexpr int LongestSensibleDelayMs = 60000;
  const std::string where = "line 3: the music delay " + std::to_string(delayMs) + " ms ";
  if (delayMs < 0) {
    warnings.push_back(where + "is below 0; the music can't start before the play, so the game "
                       "starts it at once, in the play's first frame.");
  } else if (delayMs > LongestSensibleDelayMs) {
    warnings.push_back(where + "is over a minute (" + std::to_string(LongestSensibleDelayMs) +
                       " ms); the music starts only that long into the play, and the play can't "
                       "end before the music has played. About 1567 ms puts chart times at "
                       "times in the song.");
  }
}

// The file line of a difficulty's entry i (0 if the details don't reach it).
int LineOf(const ChartReadDetails& details, int difficulty, int i) {
  const auto& entries = details.entries[difficulty];
  return i < static_cast<int>(entries.size()) ? entries[i].line : 0;
}

void WarnAboutDifficulty(const SongRecord& record, const ChartReadDetails& details, int d,
                         std::vector<std::string>& warnings) {
  const auto& entries = details.entries[d];
  const int kept = std::min(record.ChartCounts[d], MaxChartNotes);
  for (int i = 0; i < kept; ++i) {
    const double time = record.ChartTimes[d][i];
    const int lane = record.ChartLanes[d][i];
    const int line = LineOf(details, d, i);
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
    } else if (lane < 1 || lane > 9) {
      warnings.push_back(where + "lane " + std::to_string(lane) + " is outside 1 to 9; the note "
                         "falls unseen, can't be hit and counts as a miss.");
    }

    // The play spawns the next note when the frame counter equals its frame, at most one a
    // frame; a note whose frame the counter has passed never spawns and holds back every note
    // after it.
    const int frame = FrameOfTime(time);
    const int before = i > 0 ? FrameOfTime(record.ChartTimes[d][i - 1]) : 0;
    const std::string never = "; this note never appears in play, and neither does any note "
                              "after it.";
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

  const int total = static_cast<int>(entries.size());
  if (total > MaxChartNotes) {
    warnings.push_back(At(d, entries[MaxChartNotes].line) + "this is note " +
                       std::to_string(MaxChartNotes + 1) + " of " + std::to_string(total) +
                       "; the game keeps only the first " + std::to_string(MaxChartNotes) +
                       ", so the last " + std::to_string(total - MaxChartNotes) +
                       " (from here on) are dropped.");
  }
}

std::string LevelsJson(const SongRecord& record) {
  return "[" + std::to_string(record.Levels[Basic]) + ", " +
         std::to_string(record.Levels[Advanced]) + ", " + std::to_string(record.Levels[Extreme]) +
         "]";
}

std::string HexBytes(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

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
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return std::string(buffer, result.ptr);
}

std::string FileNameText(const std::string& bytes) {
  return IsValidUtf8(bytes) ? bytes : Cp932ToUtf8(bytes);
}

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

  std::string json = "{\n";
  json += "  \"title\": " + JsonString(Cp932ToUtf8(record->Title)) + ",\n";
  json += "  \"title_hex\": \"" + HexBytes(record->Title) + "\",\n";
  json += "  \"levels\": " + LevelsJson(*record) + ",\n";
  json += "  \"music_delay\": " + std::to_string(record->MusicDelay) + ",\n";
  json += "  \"notes\": {\n";
  for (int d = Basic; d <= Extreme; ++d) {
    json += std::string("    \"") + DifficultyKeys[d] + "\": [";
    const int kept = std::min(record->ChartCounts[d], MaxChartNotes);
    for (int i = 0; i < kept; ++i) {
      json += i == 0 ? "\n" : ",\n";
      json += "      [" + JsonTime(record->ChartTimes[d][i]) + ", " +
              std::to_string(record->ChartLanes[d][i]) + "]";
    }
    json += kept > 0 ? "\n    ]" : "]";
    json += d < Extreme ? ",\n" : "\n";
  }
  json += "  },\n";
  json += "  \"warnings\": [";
  const std::vector<std::string> warnings = ChartWarnings(*record, details);
  for (size_t i = 0; i < warnings.size(); ++i) {
    json += i == 0 ? "\n" : ",\n";
    json += "    " + JsonString(warnings[i]);
  }
  json += warnings.empty() ? "]\n" : "\n  ]\n";
  return json + "}\n";
}

std::string ListSongsJson(const std::string& gameFolder) {
  // The same walk as the game's catalogue, less the sounds and fonts it loads.
  std::vector<std::string> names = ListChartFiles(gameFolder + "/txt/");
  if (names.size() > MaxSongs) names.resize(MaxSongs);

  std::string json = "[";
  for (size_t i = 0; i < names.size(); ++i) {
    const auto record = std::make_unique<SongRecord>();
    SetBaseName(*record, names[i]);
    ReadChartFile(*record, gameFolder + "/txt/" + record->BaseName + ".txt", nullptr);
    // The MP3 the game plays: music/NAME.mp3, or the file named so letter case aside.
    const std::string musicPath = FindFile(gameFolder + "/music/" + record->BaseName + ".mp3");
    const std::string music = "music/" + musicPath.substr(musicPath.rfind('/') + 1);
    json += i == 0 ? "\n" : ",\n";
    json += "  {\"index\": " + std::to_string(i) +
            ", \"file\": " + JsonString(FileNameText(names[i])) +
            ", \"base_name\": " + JsonString(FileNameText(record->BaseName)) +
            ", \"title\": " + JsonString(Cp932ToUtf8(record->Title)) +
            ", \"levels\": " + LevelsJson(*record) + ", \"counts\": [" +
            std::to_string(record->ChartCounts[Basic]) + ", " +
            std::to_string(record->ChartCounts[Advanced]) + ", " +
            std::to_string(record->ChartCounts[Extreme]) + "]" +
            ", \"music\": " + JsonString(FileNameText(music)) +
            ", \"music_found\": " + (IsRegularFile(musicPath) ? "true" : "false") +
            "}";
  }
  json += names.empty() ? "]\n" : "\n]\n";
  return json;
}
