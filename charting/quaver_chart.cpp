// The .qua YAML: "Key: value" at the top, and lists whose items are "- Key: value" lines with
// their other keys indented under them (a hit object's KeySounds a list inside the item).
#include "charting/quaver_chart.h"

#include "charting/source_text.h"

namespace {

// Reads a .qua file in one pass over its lines, using only indentation and leading dashes to tell
// where each line belongs, with no general YAML parser. The take lambda fills the item being read,
// and flush files it under the current list when the next item, a top-level key or the end of the
// bytes closes it. Lanes and sample numbers become columns and sample indexes only after the last
// line, because the key mode, the scratch flag and the samples may come after the notes that need
// them.
constexpr int MostKeys = 10;  // Quaver's largest key mode

// A YAML scalar's text: quotes taken off ('' in single quotes is one ', \" and \\ in double
// quotes one character), a comment after an unquoted value left out, ~ and null as "".
std::string Scalar(std::string_view value) {
  value = TrimSpace(value);
  std::string text;
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    value = value.substr(1, value.size() - 2);
    // Of a doubled quote the first is kept and the second skipped, so 'it''s' gives it's.
    for (size_t i = 0; i < value.size(); ++i) {
      text += value[i];
      if (value[i] == '\'' && i + 1 < value.size() && value[i + 1] == '\'') ++i;
    }
  } else if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      text += value[i];
    }
  } else {
    const size_t comment = value.find(" #");
    text = std::string(TrimSpace(value.substr(0, comment)));
    if (text == "~" || LowerAscii(text) == "null") text.clear();  // YAML's nothing
  }
  return text;
}

struct Field {
  std::string_view Key;
  std::string_view Value;
};

// Cuts at the first colon only, so "Title: Re: Start" keeps "Re: Start" as its value. The field
// holds views into text, not copies, and is left untouched when there is no colon.
bool SplitField(std::string_view text, Field& field) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  field = {TrimSpace(text.substr(0, colon)), TrimSpace(text.substr(colon + 1))};
  return true;
}

enum class List { None, HitObjects, SoundEffects, Samples };

// One shape serves all three lists, each using only some of its fields. Keys missing from the file
// keep these defaults, so the item must be reset before each new one.
struct Item {
  double StartTime = 0;
  int Lane = 0;
  double EndTime = 0;
  int Sample = 0;  // 1-based, 0 = none
  std::string Path;
  bool Broken = false;
};

}  // namespace

std::vector<SourceChart> ReadQuaverCharts(std::string_view bytes, std::vector<std::string>& problems) {
  SourceChart chart;
  chart.Format = SourceFormat::Quaver;
  std::string mode;
  bool scratch = false;
  std::vector<Item> hitObjects, soundEffects;
  List list = List::None;
  Item item;
  bool inItem = false;
  int itemIndent = -1;
  bool inKeySounds = false;
  int keySoundsIndent = 0;
  size_t leftOut = 0, broken = 0;

  // Must run before list changes, since list decides where the item goes. Clearing inItem first
  // makes a second call harmless. A sample without a Path still gets its entry, because notes
  // refer to samples by position.
  const auto flush = [&] {
    if (!inItem) return;
    inItem = false;
    if (item.Broken) ++broken;
    else if (list == List::HitObjects && RoomForOneMore(hitObjects, leftOut)) hitObjects.push_back(item);
    else if (list == List::SoundEffects && RoomForOneMore(soundEffects, leftOut)) soundEffects.push_back(item);
    else if (list == List::Samples && RoomForOneMore(chart.Samples, leftOut)) chart.Samples.push_back(SourceFileName(item.Path));
  };
  // One "Key: value" of the item being read (of its KeySounds list where keySound).
  const auto take = [&](const Field& field, bool keySound) {
    double number = 0;
    const bool numeric = ParseNumber(Scalar(field.Value), number);
    // The range is checked before the cast to int below, and anything outside it leaves the item's
    // Sample as it was.
    const bool sampleIndex = numeric && number >= 1 && number <= MostSourceNotes;  // 1-based
    if (field.Key == "Sample" && sampleIndex && (!keySound || item.Sample == 0)) {
      item.Sample = static_cast<int>(number);  // a note plays the first of its keysounds
    } else if (keySound) {
      return;
    } else if (field.Key == "StartTime" || field.Key == "EndTime") {
      (field.Key == "StartTime" ? item.StartTime : item.EndTime) = number;
      item.Broken = item.Broken || !numeric;
    } else if (field.Key == "Lane") {
      // The highest lane is 11: ten keys and a scratch. Anything else becomes -1, which is dropped
      // later as being on no lane, not counted as broken.
      item.Lane = numeric && number >= 1 && number <= MostKeys + 1 ? static_cast<int>(number) : -1;
    } else if (field.Key == "Path") {
      item.Path = Scalar(field.Value);
    } else if (field.Key == "KeySounds") {
      inKeySounds = true;
    }
  };

  SourceLines lines(bytes);
  std::string_view line;
  while (lines.Next(line)) {
    const std::string_view text = TrimSpace(line);
    if (text.empty() || text.front() == '#') continue;
    // Never npos, because text is not empty here and so the line has a character other than a
    // space.
    const int indent = static_cast<int>(line.find_first_not_of(' '));
    // A dash counts only when alone or before a space, so "-5" and "---" start no item.
    const bool dash = text.front() == '-' && (text.size() == 1 || text[1] == ' ');
    Field field;
    // A dash at indent 0 is still an item, as YAML lets a list's dashes stand level with its key.
    if (indent == 0 && !dash) {  // a top-level key
      flush();
      inKeySounds = false;
      itemIndent = -1;
      list = List::None;
      if (!SplitField(text, field)) continue;
      if (field.Key == "HitObjects") list = List::HitObjects;
      else if (field.Key == "SoundEffects") list = List::SoundEffects;
      else if (field.Key == "CustomAudioSamples") list = List::Samples;
      else if (field.Key == "AudioFile")
        chart.SoundFile = Scalar(field.Value) == "virtual" ? "" : SourceFileName(Scalar(field.Value));
      else if (field.Key == "Title") chart.Title = SourceText(Scalar(field.Value));
      else if (field.Key == "Artist") chart.Artist = SourceText(Scalar(field.Value));
      else if (field.Key == "DifficultyName") chart.DifficultyName = SourceText(Scalar(field.Value));
      else if (field.Key == "Mode") mode = Scalar(field.Value);
      else if (field.Key == "HasScratchKey") scratch = LowerAscii(Scalar(field.Value)) == "true";
      continue;
    }
    if (list == List::None) continue;
    // The first dash sets the list's indent. A deeper dash falls through, as it belongs to a list
    // inside the item.
    if (dash && (itemIndent < 0 || indent <= itemIndent)) {  // the next item of the list
      flush();
      item = Item();
      inItem = true;
      inKeySounds = false;
      itemIndent = indent;
      if (SplitField(text.substr(1), field)) {
        take(field, false);
        // The key after "- " stands two columns right of the dash, so its indent is that of the
        // item's other keys.
        if (inKeySounds) keySoundsIndent = indent + 2;
      }
      continue;
    }
    if (!inItem) continue;
    const std::string_view fieldText = dash ? TrimSpace(text.substr(1)) : text;
    // Lines deeper than the KeySounds key belong to its list, and so do dashes level with it. A
    // plain key at that level ends the list and is read as the item's own.
    if (inKeySounds && (indent > keySoundsIndent || (dash && indent == keySoundsIndent))) {
      if (SplitField(fieldText, field)) take(field, true);
      continue;
    }
    inKeySounds = false;
    if (SplitField(fieldText, field)) {
      take(field, false);
      if (inKeySounds) keySoundsIndent = indent;
    }
  }
  // No further line closes the last item, so it is filed here.
  flush();

  int keys = 0;
  // The prefix test must come first: substr(4) throws on a mode shorter than four characters.
  // "Keys7" leaves "7" to parse.
  if (!StartsWithNoCase(mode, "Keys") || !ParseWhole(mode.substr(4), keys) || keys < 1 || keys > MostKeys) {
    problems.push_back("a Quaver chart whose key mode is \"" + SourceText(mode) + "\", not Keys1 to Keys10");
    return {};
  }
  chart.Keys = keys + (scratch ? 1 : 0);
  if (scratch) chart.ScratchColumn = 0;
  // From the file's 1-based number to an index into chart.Samples, or -1 for none or one past the
  // end: with two samples, 2 gives 1 and 3 gives -1.
  const auto sampleOf = [&](int sample) {
    return sample >= 1 && static_cast<size_t>(sample) <= chart.Samples.size() ? sample - 1 : -1;
  };
  size_t offLanes = 0;
  for (const Item& object : hitObjects) {
    if (object.Lane < 1 || object.Lane > chart.Keys) {
      ++offLanes;
      continue;
    }
    SourceNote note;
    note.Ms = object.StartTime;
    // With a scratch, Keys7 has 8 columns: lane 8 gives 8 % 8 = 0, and lanes 1 to 7 keep their
    // numbers as columns. Without one, lane 1 is column 0.
    note.Column = scratch ? object.Lane % chart.Keys : object.Lane - 1;
    note.Sample = sampleOf(object.Sample);
    // A tap with no EndTime has 0 there, so one starting at 1000 is no hold.
    note.HoldHead = object.EndTime > object.StartTime;
    chart.Notes.push_back(note);
  }
  // An effect whose sample number names no sample has nothing to play and is dropped without being
  // counted in the report.
  for (const Item& effect : soundEffects)
    if (sampleOf(effect.Sample) >= 0) chart.Background.push_back({effect.StartTime, sampleOf(effect.Sample), 0});
  if (offLanes > 0) chart.Report.push_back(std::to_string(offLanes) + " notes on no lane of the key mode left out");
  if (broken > 0) chart.Report.push_back(std::to_string(broken) + " notes or sounds whose numbers can't be read left out");
  return OnlySourceChart(std::move(chart), leftOut, "a Quaver chart", problems);
}
