// The simfile text: #KEY:VALUE; tags ("//" comments left out; a value whose ";" was forgotten
// ends where a line starts the next tag). A .sm chart is one #NOTES tag of six ":" fields; an
// .ssc chart is the tags after a #NOTEDATA, its own timing tags taking the place of the song's.
#include "charting/stepmania_chart.h"

#include <algorithm>
#include <map>

#include "charting/source_text.h"
#include "charting/source_timing.h"

namespace {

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
    std::string key(TrimSpace(text.substr(i + 1, colon - i - 1)));
    for (char& c : key) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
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

// One chart's tags as read: its own, else the song's.
struct ChartTags {
  const std::map<std::string, std::string_view>& Song;
  std::map<std::string, std::string_view> Own;
  std::string_view Get(const std::string& key) const {
    const auto own = Own.find(key);
    if (own != Own.end() && !TrimSpace(own->second).empty()) return own->second;
    const auto song = Song.find(key);
    return song == Song.end() ? std::string_view() : song->second;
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

// The chart of one set of tags, or false with a line in problem.
bool ReadChart(const ChartTags& tags, const std::string& type, std::string_view difficulty, std::string_view meter,
               std::string_view notes, SourceChart& chart, std::string& problem) {
  chart.Format = SourceFormat::StepMania;
  chart.Keys = KeysOfStepsType(type);
  chart.DifficultyName = SourceText(std::string(TrimSpace(difficulty)) + " " + std::string(TrimSpace(meter)));
  const std::string name = "the " + type + " chart " + (chart.DifficultyName.empty() ? "" : chart.DifficultyName + " ");
  std::vector<std::pair<double, double>> bpms, stops, delays, warps, fakes;
  if (!Pairs(tags.Get("BPMS"), bpms) || !Pairs(tags.Get("STOPS"), stops) || !Pairs(tags.Get("FREEZES"), stops) ||
      !Pairs(tags.Get("DELAYS"), delays) || !Pairs(tags.Get("WARPS"), warps) || !Pairs(tags.Get("FAKES"), fakes)) {
    problem = name + "has tempos, stops, delays, warps or fakes that can't be read";
    return false;
  }
  for (const auto& [beat, length] : warps)
    if (length != 0) {
      problem = name + "has warps (#WARPS), which aren't read";
      return false;
    }
  double offset = 0;
  const std::string_view offsetText = tags.Get("OFFSET");
  if (!TrimSpace(offsetText).empty() && !ParseNumber(offsetText, offset))
    chart.Report.push_back("an #OFFSET that can't be read (" + SourceText(offsetText) + ") taken as 0");
  std::vector<TempoChange> tempos;
  for (const auto& [beat, bpm] : bpms) tempos.push_back({beat, bpm});
  std::vector<BeatPause> pauses;
  for (const auto& [beat, seconds] : stops) pauses.push_back({beat, seconds * 1000, 0, false});
  for (const auto& [beat, seconds] : delays) pauses.push_back({beat, seconds * 1000, 0, true});

  std::vector<Row> rows;
  size_t leftOut = 0;
  NoteRows(notes, chart.Keys, rows, leftOut);
  size_t faked = 0;
  std::erase_if(rows, [&](const Row& row) {
    for (const auto& [beat, length] : fakes)
      if (row.Beat >= beat && row.Beat < beat + length) return ++faked, true;
    return false;
  });
  std::vector<double> beats, ms;
  for (const Row& row : rows) beats.push_back(row.Beat);
  std::string error;
  if (!BeatsToMs(tempos, pauses, -offset * 1000, beats, ms, error)) {
    problem = name + "has " + error;
    return false;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    SourceNote note;
    note.Ms = ms[i];
    note.Column = rows[i].Column;
    note.HoldHead = rows[i].Hold;
    chart.Notes.push_back(note);
  }
  if (faked > 0) chart.Report.push_back(std::to_string(faked) + " notes in fake stretches (#FAKES) left out");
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
  const bool blocks = ssc || std::any_of(tags.begin(), tags.end(), [](const Tag& t) { return t.Key == "NOTEDATA"; });
  for (const Tag& tag : tags) {
    if (blocks) {
      if (tag.Key == "NOTEDATA") found.push_back({{song, {}}, "", {}, {}, {}});
      else if (found.empty()) song[tag.Key] = tag.Value;
      else if (!found.back().Tags.Own.count(tag.Key)) found.back().Tags.Own[tag.Key] = tag.Value;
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
      found.push_back({{song, {}}, std::string(TrimSpace(fields[0])), fields[2], fields[3], rest});
    } else {
      song[tag.Key] = tag.Value;
    }
  }
  for (Found& chart : found)
    if (blocks) {
      chart.Type = std::string(TrimSpace(chart.Tags.Get("STEPSTYPE")));
      chart.Difficulty = chart.Tags.Get("DIFFICULTY");
      chart.Meter = chart.Tags.Get("METER");
      chart.Notes = chart.Tags.Own.count("NOTES") ? chart.Tags.Own["NOTES"] : chart.Tags.Get("NOTES2");
    }

  const auto songText = [&](const char* key, const char* instead) {
    const auto it = song.find(key);
    std::string value = it == song.end() ? "" : SourceText(it->second);
    if (value.empty() && song.count(instead)) value = SourceText(song[instead]);
    return value;
  };
  std::vector<SourceChart> charts;
  std::map<std::string, int> refused;
  for (const Found& entry : found) {
    if (KeysOfStepsType(entry.Type) == 0) {
      ++refused[entry.Type];
      continue;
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
