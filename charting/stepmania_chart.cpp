// The simfile text: #KEY:VALUE; tags ("//" comments left out; a value whose ";" was forgotten
// ends where a line starts the next tag). A .sm chart is one #NOTES tag of six ":" fields; an
// .ssc chart is the tags after a #NOTEDATA, its own timing tags taking the place of the song's.
#include "charting/stepmania_chart.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "charting/source_text.h"
#include "charting/source_timing.h"

namespace {

constexpr size_t MostCharts = 64;  // read of one file, each timed on its own

struct Tag {
  std::string Key;  // upper case
  std::string_view Value;
};

// text without its "//" comments, each to the end of its line.
std::string WithoutComments(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '/' && i + 1 < bytes.size() && bytes[i + 1] == '/') {
      while (i < bytes.size() && bytes[i] != '\n') ++i;
      if (i == bytes.size()) break;
    }
    text += bytes[i];
  }
  return text;
}

std::vector<Tag> Tags(std::string_view text) {
  std::vector<Tag> tags;
  size_t i = 0;
  while ((i = text.find('#', i)) != std::string_view::npos) {
    const size_t colon = text.find_first_of(":;#\n", i + 1);
    if (colon == std::string_view::npos || text[colon] != ':') {
      ++i;
      continue;
    }
    const std::string key = UpperAscii(TrimSpace(text.substr(i + 1, colon - i - 1)));
    size_t end = colon + 1;
    for (; end < text.size() && text[end] != ';'; ++end) {
      if (text[end] != '\n') continue;
      size_t next = end + 1;
      while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\r')) ++next;
      if (next < text.size() && text[next] == '#') break;
    }
    tags.push_back({key, text.substr(colon + 1, end - colon - 1)});
    i = end;
  }
  return tags;
}

// "beat=value,beat=value" (more "=" fields after these ignored); false where an entry can't be read.
bool Pairs(std::string_view value, std::vector<std::pair<double, double>>& pairs) {
  while (!TrimSpace(value).empty()) {
    const size_t comma = value.find(',');
    const std::string_view entry = TrimSpace(value.substr(0, comma));
    value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
    if (entry.empty()) continue;
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) return false;
    const size_t more = entry.find('=', equals + 1);
    double beat = 0, amount = 0;
    if (!ParseNumber(entry.substr(0, equals), beat) ||
        !ParseNumber(entry.substr(equals + 1, more == std::string_view::npos ? more : more - equals - 1), amount))
      return false;
    if (pairs.size() >= MostSourceNotes) return false;
    pairs.push_back({beat, amount});
  }
  return true;
}

int KeysOfStepsType(const std::string& type) {
  static const std::map<std::string, int> keys = {{"dance-single", 4},    {"pump-single", 5},
                                                  {"dance-solo", 6},      {"pump-halfdouble", 6},
                                                  {"kb7-single", 7},      {"dance-double", 8}};
  const auto it = keys.find(type);
  return it == keys.end() ? 0 : it->second;
}

// One chart's tags: its own, else the song's. An .ssc chart with timing tags of its own times
// its notes by those alone (the song's #OFFSET where it has none), as StepMania does.
struct ChartTags {
  const std::map<std::string, std::string_view>* Song = nullptr;
  std::map<std::string, std::string_view> Own;
  bool OwnTiming = false;
  std::string_view Get(const std::string& key) const {
    const auto own = Own.find(key);
    if (own != Own.end() && !TrimSpace(own->second).empty()) return own->second;
    const auto song = Song->find(key);
    return song == Song->end() ? std::string_view() : song->second;
  }
  std::string_view Timing(const std::string& key) const {
    // Without tempos of its own, the song's (StepMania would take 60 BPM).
    if (!OwnTiming || key == "OFFSET" || (key == "BPMS" && !Own.count(key))) return Get(key);
    const auto own = Own.find(key);
    return own == Own.end() ? std::string_view() : own->second;
  }
};

bool IsTimingTag(const std::string& key) {
  static const char* const keys[] = {"BPMS",     "STOPS",  "DELAYS", "WARPS",  "OFFSET",     "FAKES",
                                     "TIMESIGNATURES", "TICKCOUNTS", "COMBOS", "SPEEDS", "SCROLLS", "LABELS"};
  return std::any_of(std::begin(keys), std::end(keys), [&](const char* k) { return key == k; });
}

// Warps: stretches of beats that take no time, their notes not played. Each beat is moved back
// by the warped beats before it.
struct Warps {
  std::vector<std::pair<double, double>> Ranges;  // [from, to), in order, apart
  std::vector<double> Before;                     // warped beats before each range
  explicit Warps(std::vector<std::pair<double, double>> lengths) {
    for (auto& [beat, length] : lengths) length = beat + std::max(0.0, length);
    std::sort(lengths.begin(), lengths.end());
    for (const auto& [from, to] : lengths) {
      if (to <= from) continue;
      if (!Ranges.empty() && from <= Ranges.back().second) Ranges.back().second = std::max(Ranges.back().second, to);
      else Ranges.push_back({from, to});
    }
    double sum = 0;
    for (const auto& [from, to] : Ranges) Before.push_back(sum), sum += to - from;
  }
  // The range holding beat, or -1.
  long Holding(double beat) const {
    const auto after = std::upper_bound(Ranges.begin(), Ranges.end(), std::make_pair(beat, HUGE_VAL));
    if (after == Ranges.begin()) return -1;
    const long i = after - Ranges.begin() - 1;
    return beat < Ranges[i].second ? i : -1;
  }
  bool Inside(double beat) const { return Holding(beat) >= 0; }
  bool StrictlyInside(double beat) const {
    const long i = Holding(beat);
    return i >= 0 && beat > Ranges[i].first;
  }
  double Moved(double beat) const {
    const auto after = std::upper_bound(Ranges.begin(), Ranges.end(), std::make_pair(beat, HUGE_VAL));
    if (after == Ranges.begin()) return beat;
    const size_t i = after - Ranges.begin() - 1;
    return beat - Before[i] - (std::min(beat, Ranges[i].second) - Ranges[i].first);
  }
};

struct Row {
  double Beat;
  int Column;
  bool Hold;
};

// The note heads of a notes block: measures split by ",", a measure's rows its lines, a row's
// characters its columns ({...} and [...] after a note are its modifiers, left out).
void NoteRows(std::string_view data, int keys, std::vector<Row>& rows, size_t& leftOut) {
  for (int measure = 0; !data.empty(); ++measure) {
    const size_t comma = data.find(',');
    std::string_view block = data.substr(0, comma);
    data.remove_prefix(comma == std::string_view::npos ? data.size() : comma + 1);
    std::vector<std::string> lines;
    SourceLines measureLines(block);
    std::string_view line;
    while (measureLines.Next(line)) {
      std::string row;
      int depth = 0;
      for (char c : line) {
        if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') depth = depth > 0 ? depth - 1 : 0;
        else if (depth == 0 && c != ' ' && c != '\t' && c != '\r') row += c;
        if (row.size() >= static_cast<size_t>(keys)) break;
      }
      if (!row.empty()) lines.push_back(std::move(row));
    }
    for (size_t i = 0; i < lines.size(); ++i)
      for (int column = 0; column < static_cast<int>(lines[i].size()); ++column) {
        const char c = lines[i][column];
        if (c != '1' && c != '2' && c != '4') continue;
        if (RoomForOneMore(rows, leftOut))
          rows.push_back({4.0 * measure + 4.0 * static_cast<double>(i) / static_cast<double>(lines.size()), column,
                          c != '1'});
      }
  }
}

// Which notes (at beats, timed ms) a tempo or stop below 0 warps over, as StepMania plays it:
// from the beat where time starts back until it is again where it was there, every note is
// skipped, the one on that first beat too; after, notes are where the tempos put them.
std::vector<bool> WarpedBackwards(const std::vector<TempoChange>& tempos, const std::vector<BeatPause>& pauses,
                                  const std::vector<double>& beats, const std::vector<double>& ms, double zeroMs) {
  std::vector<bool> skipped(beats.size(), false);
  const bool backwards = std::any_of(tempos.begin(), tempos.end(), [](const TempoChange& t) { return t.Bpm < 0; }) ||
                         std::any_of(pauses.begin(), pauses.end(), [](const BeatPause& p) { return p.Ms < 0; });
  if (!backwards) return skipped;
  // The time where each tempo changes and on both sides of each pause; what it has reached so
  // far, note by note in beat order.
  std::vector<double> eventBeats;
  for (const TempoChange& tempo : tempos) eventBeats.push_back(tempo.Beat);
  for (const BeatPause& pause : pauses) eventBeats.push_back(pause.Beat);
  std::vector<double> eventMs;
  std::string error;
  BeatsToMs(tempos, pauses, zeroMs, eventBeats, eventMs, error, true);
  struct Point {
    double Beat;
    int Phase;   // 0: before the notes of its beat, 1: a note, 2: after them
    double Ms;
    long Note;   // the note's index, -1 for none
  };
  std::vector<Point> points;
  std::vector<double> startsBack;  // beats where time starts running back
  for (size_t i = 0; i < tempos.size(); ++i) {
    points.push_back({tempos[i].Beat, 0, eventMs[i], -1});
    if (tempos[i].Bpm < 0) startsBack.push_back(tempos[i].Beat);
  }
  for (size_t i = 0; i < pauses.size(); ++i) {
    const double at = eventMs[tempos.size() + i];
    // A delay comes before its beat's notes (at holds it), a stop after them.
    points.push_back(pauses[i].BeforeNotes ? Point{pauses[i].Beat, 0, at - pauses[i].Ms, -1}
                                           : Point{pauses[i].Beat, 2, at + pauses[i].Ms, -1});
    if (pauses[i].Ms < 0 && !pauses[i].BeforeNotes) startsBack.push_back(pauses[i].Beat);
  }
  for (size_t i = 0; i < beats.size(); ++i) points.push_back({beats[i], 1, ms[i], static_cast<long>(i)});
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
    return a.Beat != b.Beat ? a.Beat < b.Beat : a.Phase < b.Phase;
  });
  std::sort(startsBack.begin(), startsBack.end());
  double reached = -HUGE_VAL;
  for (size_t i = 0; i < points.size();) {
    size_t end = i;  // the points of one beat and phase
    while (end < points.size() && points[end].Beat == points[i].Beat && points[end].Phase == points[i].Phase) ++end;
    const bool start = std::binary_search(startsBack.begin(), startsBack.end(), points[i].Beat);
    for (size_t k = i; k < end; ++k)
      if (points[k].Note >= 0) skipped[points[k].Note] = start || points[k].Ms < reached - 1e-6;
    for (size_t k = i; k < end; ++k) reached = std::max(reached, points[k].Ms);
    i = end;
  }
  return skipped;
}

// The chart of one set of tags, or false with a line in problem.
bool ReadChart(const ChartTags& tags, const std::string& type, std::string_view difficulty, std::string_view meter,
               std::string_view notes, SourceChart& chart, std::string& problem) {
  chart.Format = SourceFormat::StepMania;
  chart.Keys = KeysOfStepsType(type);
  chart.DifficultyName = SourceText(std::string(TrimSpace(difficulty)) + " " + std::string(TrimSpace(meter)));
  const std::string name = "the " + type + " chart " + (chart.DifficultyName.empty() ? "" : chart.DifficultyName + " ");
  std::vector<std::pair<double, double>> bpms, stops, delays, warpLengths, fakes;
  if (!Pairs(tags.Timing("BPMS"), bpms) || !Pairs(tags.Timing("STOPS"), stops) ||
      !Pairs(tags.Timing("FREEZES"), stops) || !Pairs(tags.Timing("DELAYS"), delays) ||
      !Pairs(tags.Timing("WARPS"), warpLengths) || !Pairs(tags.Timing("FAKES"), fakes)) {
    problem = name + "has tempos, stops, delays, warps or fakes that can't be read";
    return false;
  }
  double offset = 0;
  const std::string_view offsetText = tags.Timing("OFFSET");
  if (!TrimSpace(offsetText).empty() && !ParseNumber(offsetText, offset))
    chart.Report.push_back("an #OFFSET that can't be read (" + SourceText(offsetText) + ") taken as 0");
  const Warps warps(warpLengths);
  std::vector<TempoChange> tempos;
  for (const auto& [beat, bpm] : bpms) tempos.push_back({warps.Moved(beat), bpm});
  std::vector<BeatPause> pauses;
  for (const auto& [beat, seconds] : stops)
    if (!warps.StrictlyInside(beat)) pauses.push_back({warps.Moved(beat), seconds * 1000, 0, false});
  for (const auto& [beat, seconds] : delays)
    if (!warps.StrictlyInside(beat)) pauses.push_back({warps.Moved(beat), seconds * 1000, 0, true});

  std::vector<Row> rows;
  size_t leftOut = 0;
  NoteRows(notes, chart.Keys, rows, leftOut);
  size_t faked = 0, warped = 0;
  std::erase_if(rows, [&](const Row& row) {
    for (const auto& [beat, length] : fakes)
      if (row.Beat >= beat && row.Beat < beat + length) return ++faked, true;
    return warps.Inside(row.Beat) && ++warped;
  });
  std::vector<double> beats, ms;
  for (const Row& row : rows) beats.push_back(warps.Moved(row.Beat));
  std::string error;
  if (!BeatsToMs(tempos, pauses, -offset * 1000, beats, ms, error, true)) {
    problem = name + "has " + error;
    return false;
  }
  const std::vector<bool> skipped = WarpedBackwards(tempos, pauses, beats, ms, -offset * 1000);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (skipped[i]) {
      ++warped;
      continue;
    }
    SourceNote note;
    note.Ms = ms[i];
    note.Column = rows[i].Column;
    note.HoldHead = rows[i].Hold;
    chart.Notes.push_back(note);
  }
  if (faked > 0) chart.Report.push_back(std::to_string(faked) + " notes in fake stretches (#FAKES) left out");
  if (warped > 0)
    chart.Report.push_back(std::to_string(warped) + " notes warped over (#WARPS, or tempos or stops below 0) left out");
  FinishSourceChart(chart, leftOut);
  if (chart.Notes.empty()) {
    problem = name + "has no notes";
    return false;
  }
  return true;
}

}  // namespace

std::vector<SourceChart> ReadStepManiaCharts(std::string_view bytes, bool ssc, std::vector<std::string>& problems) {
  const std::string text = WithoutComments(bytes);
  const std::vector<Tag> tags = Tags(text);
  std::map<std::string, std::string_view> song;
  struct Found {
    ChartTags Tags;
    std::string Type;
    std::string_view Difficulty, Meter, Notes;
  };
  std::vector<Found> found;
  bool inChart = false;
  const bool blocks = ssc || std::any_of(tags.begin(), tags.end(), [](const Tag& t) { return t.Key == "NOTEDATA"; });
  for (const Tag& tag : tags) {
    if (blocks) {
      // A chart's tags run from its #NOTEDATA to its #NOTES; the song's are all the others.
      if (tag.Key == "NOTEDATA") {
        found.emplace_back().Tags.Song = &song;
        inChart = true;
      } else if (!inChart) {
        song[tag.Key] = tag.Value;
      } else {
        ChartTags& chart = found.back().Tags;
        if (!chart.Own.count(tag.Key)) chart.Own[tag.Key] = tag.Value;
        chart.OwnTiming = chart.OwnTiming || IsTimingTag(tag.Key);
        inChart = tag.Key != "NOTES" && tag.Key != "NOTES2";
      }
    } else if (tag.Key == "NOTES") {
      std::vector<std::string_view> fields;
      std::string_view rest = tag.Value;
      while (fields.size() < 5) {
        const size_t colon = rest.find(':');
        if (colon == std::string_view::npos) break;
        fields.push_back(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
      }
      if (fields.size() < 5) {
        problems.push_back("a #NOTES tag without its six fields (steps type, description, difficulty, meter, radar, notes)");
        continue;
      }
      Found& chart = found.emplace_back();
      chart.Tags.Song = &song;
      chart.Type = std::string(TrimSpace(fields[0]));
      chart.Difficulty = fields[2];
      chart.Meter = fields[3];
      chart.Notes = rest;
    } else {
      song[tag.Key] = tag.Value;
    }
  }
  for (Found& chart : found)
    if (blocks) {
      chart.Type = std::string(TrimSpace(chart.Tags.Get("STEPSTYPE")));
      chart.Difficulty = chart.Tags.Get("DIFFICULTY");
      chart.Meter = chart.Tags.Get("METER");
      chart.Notes = chart.Tags.Own.count("NOTES") ? chart.Tags.Own["NOTES"] : chart.Tags.Own["NOTES2"];
    }

  const auto songText = [&](const char* key, const char* instead) {
    const auto it = song.find(key);
    std::string value = it == song.end() ? "" : SourceText(it->second);
    if (value.empty() && song.count(instead)) value = SourceText(song[instead]);
    return value;
  };
  std::vector<SourceChart> charts;
  std::map<std::string, int> refused;
  size_t tried = 0;
  for (const Found& entry : found) {
    if (KeysOfStepsType(entry.Type) == 0) {
      if (refused.size() < MostCharts || refused.count(entry.Type)) ++refused[entry.Type];
      continue;
    }
    if (++tried > MostCharts) {
      problems.push_back("charts past the most a file is read for (" + std::to_string(MostCharts) + ") left out");
      break;
    }
    SourceChart chart;
    chart.Title = songText("TITLE", "TITLETRANSLIT");
    chart.Artist = songText("ARTIST", "ARTISTTRANSLIT");
    chart.SoundFile = SourceFileName(entry.Tags.Get("MUSIC"));
    std::string problem;
    if (ReadChart(entry.Tags, entry.Type, entry.Difficulty, entry.Meter, entry.Notes, chart, problem))
      charts.push_back(std::move(chart));
    else
      problems.push_back(problem);
  }
  for (const auto& [type, count] : refused)
    problems.push_back(std::to_string(count) + (count == 1 ? " chart" : " charts") + " of steps type \"" +
                       SourceText(type) + "\", which has no keyboard layout here, left out");
  if (found.empty()) problems.push_back("a StepMania file with no charts");
  return charts;
}
