// The .osu text: "osu file format vN", then [Sections] of "Key: value" lines or of comma lists.
#include "charting/osu_chart.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "charting/source_text.h"

namespace {

constexpr int MostKeys = 18;            // osu!mania's largest layout
constexpr double EarlyVersionMs = 24;   // what osu! adds to the times of files before v5
constexpr int FirstUnshiftedVersion = 5;

// text cut at separator into at most `most` fields, the last holding the rest.
std::vector<std::string_view> SplitAt(std::string_view text, char separator, size_t most) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < most) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    fields.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  fields.push_back(text);
  return fields;
}

struct OsuSamples {
  SourceChart& Chart;
  std::unordered_map<std::string, int> Index;
  int Of(std::string_view written) {
    std::string name = SourceFileName(written);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty()) return -1;
    const auto [it, added] = Index.emplace(name, static_cast<int>(Chart.Samples.size()));
    if (added) Chart.Samples.push_back(name);
    return it->second;
  }
};

}  // namespace

std::vector<SourceChart> ReadOsuCharts(std::string_view bytes, std::vector<std::string>& problems) {
  SourceChart chart;
  chart.Format = SourceFormat::Osu;
  OsuSamples samples{chart, {}};
  SourceLines lines(bytes);
  std::string_view line;
  int version = 14;  // a file without its first line is read as the newest
  std::string section;
  std::string title, titleUnicode, artist, artistUnicode, mode = "0", keysText, special;
  struct Object {
    double X, Ms;
    bool Hold;
    int Sample;
  };
  std::vector<Object> objects;
  size_t leftOut = 0, broken = 0;
  bool first = true;
  while (lines.Next(line)) {
    const std::string_view text = TrimSpace(line);
    if (text.empty() || text.substr(0, 2) == "//") continue;
    if (first) {
      first = false;
      if (StartsWithNoCase(text, "osu file format v")) {
        int written = 0;
        if (ParseWhole(text.substr(17), written)) version = written;
        continue;
      }
    }
    if (text.front() == '[' && text.back() == ']') {
      section = std::string(text.substr(1, text.size() - 2));
      continue;
    }
    if (section == "General" || section == "Metadata" || section == "Difficulty") {
      const size_t colon = text.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string_view key = TrimSpace(text.substr(0, colon));
      const std::string_view value = TrimSpace(text.substr(colon + 1));
      if (key == "AudioFilename") chart.SoundFile = value == "virtual" ? "" : SourceFileName(value);
      else if (key == "Mode") mode = value;
      else if (key == "SpecialStyle") special = value;
      else if (key == "Title") title = SourceText(value);
      else if (key == "TitleUnicode") titleUnicode = SourceText(value);
      else if (key == "Artist") artist = SourceText(value);
      else if (key == "ArtistUnicode") artistUnicode = SourceText(value);
      else if (key == "Version") chart.DifficultyName = "[" + SourceText(value) + "]";  // as osu! shows it
      else if (key == "CircleSize") keysText = value;
    } else if (section == "Events") {
      // Sample,time,layer,"file",volume (or 5 for Sample)
      const auto fields = SplitAt(text, ',', 5);
      if (fields.size() < 4 || (TrimSpace(fields[0]) != "Sample" && TrimSpace(fields[0]) != "5")) continue;
      double ms = 0;
      if (!ParseNumber(fields[1], ms)) {
        ++broken;
        continue;
      }
      const int sample = samples.Of(fields[3]);
      if (sample >= 0 && RoomForOneMore(chart.Background, leftOut))
        chart.Background.push_back({ms, sample, 0});
    } else if (section == "HitObjects") {
      // x,y,time,type,hitSound,extras: extras end in the keysound's file (a hold's start with
      // its end time).
      const auto fields = SplitAt(text, ',', 6);
      double x = 0, ms = 0;
      int type = 0;
      if (fields.size() < 4 || !ParseNumber(fields[0], x) || !ParseNumber(fields[2], ms) ||
          !ParseWhole(fields[3], type)) {
        ++broken;
        continue;
      }
      // A hold (128), and in a chart made for mania a slider (2) or spinner (8) too, is a hold
      // from its head; only taps and holds carry their keysound last.
      const bool hold = (type & (128 | 2 | 8)) != 0;
      int sample = -1;
      if (fields.size() == 6 && (type & (1 | 128)) != 0) {
        const size_t parts = (type & 128) != 0 ? 6 : 5;  // a hold's end time first
        const auto extras = SplitAt(fields[5], ':', parts);
        if (extras.size() == parts) sample = samples.Of(extras.back());
      }
      if (RoomForOneMore(objects, leftOut)) objects.push_back({x, ms, hold, sample});
    }
  }
  if (TrimSpace(mode) != "3") {
    problems.push_back("an osu! chart of mode " + SourceText(mode) +
                       ", not osu!mania (mode 3), which is the only one read");
    return {};
  }
  double keys = 0;
  if (!ParseNumber(keysText, keys) || std::round(keys) < 1 || std::round(keys) > MostKeys) {
    problems.push_back("an osu!mania chart whose key count (CircleSize) is \"" + SourceText(keysText) +
                       "\", not 1 to 18");
    return {};
  }
  chart.Keys = static_cast<int>(std::round(keys));
  // SpecialStyle: the leftmost column of an 8-key layout is the scratch of 7 keys and a scratch.
  if (chart.Keys == 8 && TrimSpace(special) == "1") chart.ScratchColumn = 0;
  chart.Title = titleUnicode.empty() ? title : titleUnicode;
  chart.Artist = artistUnicode.empty() ? artist : artistUnicode;
  const double shift = version < FirstUnshiftedVersion ? EarlyVersionMs : 0;
  for (const Object& object : objects) {
    SourceNote note;
    note.Ms = object.Ms + shift;
    // As osu! works it out, rounding and all: x over the width of a column.
    note.Column = static_cast<int>(std::clamp(std::floor(object.X / (512.0 / chart.Keys)), 0.0, chart.Keys - 1.0));
    note.Sample = object.Sample;
    note.HoldHead = object.Hold;
    chart.Notes.push_back(note);
  }
  for (SourceSound& sound : chart.Background) sound.Ms += shift;
  if (shift != 0)
    chart.Report.push_back("an osu! file of format v" + std::to_string(version) +
                           ": its times played 24 ms later than written, as osu! plays them");
  if (broken > 0) chart.Report.push_back(std::to_string(broken) + " notes or samples whose numbers can't be read left out");
  return OnlySourceChart(std::move(chart), leftOut, "an osu!mania chart", problems);
}
