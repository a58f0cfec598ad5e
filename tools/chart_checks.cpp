// The chart checks: each note the game keeps, weighed against the play's rules (lanes, the
// frame a note spawns on, the most notes a difficulty holds), and the music delay on line 3.
#include "tools/chart_checks.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "songs/play_rules.h"
#include "tools/json_text.h"

namespace {

// Turns what was read from one chart into warning sentences in a fixed order: the music delay
// first, then Basic, Advanced and Extreme, with each difficulty's notes in entry order. The
// helpers append to the one vector that ChartWarnings creates and returns. The record supplies
// times and lanes, while the details supply file lines and how much of each line was parsed. The
// two are matched by index, so both must come from the same read. A chart that wasn't opened, or
// in which no BASIC line was found, ends the checks early.
constexpr const char* DifficultyNames[3] = {"Basic", "Advanced", "Extreme"};

// A result that opens with a quote loses its first and last characters, so a quoted "nan" reads as
// a bare nan inside a sentence. Plain digits pass through unchanged.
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
  // The limit itself is still accepted: 60000 draws no warning, 60001 does.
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
  const auto& entries = details.Entries[difficulty];
  return i < static_cast<int>(entries.size()) ? entries[i].Line : 0;
}

// Each kept note passes through two separate chains of tests, first for how its line parsed and
// its lane, then for its frame, so one note can draw two warnings. Notes past the limit share a
// single warning at the end.
void WarnAboutDifficulty(const SongRecord& record, const ChartReadDetails& details, int d,
                         std::vector<std::string>& warnings) {
  const auto& entries = details.Entries[d];
  // The count is capped before it bounds the loop, so no index reaches MaxChartNotes or beyond in
  // the record's tables.
  const int kept = std::min(record.ChartCounts[d], MaxChartNotes);
  for (int i = 0; i < kept; ++i) {
    const double time = record.ChartTimes[d][i];
    const int lane = record.ChartLanes[d][i];
    const int line = LineOf(details, d, i);
    // An entry the details don't reach is taken as fully scanned (2): it draws no parsing warning,
    // but its lane is still checked.
    const int fields = i < static_cast<int>(entries.size()) ? entries[i].FieldsScanned : 2;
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
    // Only the note directly before is compared. With frames 100, 50, 60 the second note is
    // reported as out of order and the third is not, because 60 follows 50; the second note's
    // warning already covers everything after it. The 0 for the first note is never compared,
    // since both tests that use it require i > 0.
    const int before = i > 0 ? FrameOfTime(record.ChartTimes[d][i - 1]) : 0;
    const std::string never = "; this note never appears in play, and neither does any note "
                              "after it.";
    // The order of these tests matters, as only the first match is reported. INT_MIN is also below
    // 0, so it must be tested before the negative frames, or a time out of range would be
    // described as lying before the start.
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
    // Entries count from 0, so entries[MaxChartNotes] is the first dropped note. With three
    // entries too many, the message names note MaxChartNotes + 1 and says the last 3 are dropped.
    warnings.push_back(At(d, entries[MaxChartNotes].Line) + "this is note " +
                       std::to_string(MaxChartNotes + 1) + " of " + std::to_string(total) +
                       "; the game keeps only the first " + std::to_string(MaxChartNotes) +
                       ", so the last " + std::to_string(total - MaxChartNotes) +
                       " (from here on) are dropped.");
  }
}

}  // namespace

std::vector<std::string> ChartWarnings(const SongRecord& record, const ChartReadDetails& details) {
  if (!details.Opened) {
    return {"the file can't be opened (missing, unreadable or not a regular file); the game "
            "shows the song with an empty title, levels 0 and no notes."};
  }
  std::vector<std::string> warnings;
  WarnAboutMusicDelay(record.MusicDelay, warnings);
  if (!details.FoundBasic) {
    // The delay has been checked by now because it doesn't depend on the BASIC line; the note
    // checks are skipped, as there is nothing for them to examine.
    warnings.push_back("no line from line 4 on reads exactly \"BASIC\" (nothing else on the "
                       "line, not even spaces), so nothing in the file is read as notes.");
    return warnings;
  }
  for (int d = Basic; d <= Extreme; ++d) WarnAboutDifficulty(record, details, d, warnings);
  return warnings;
}
