// The BMS text: "#COMMAND value" header lines, "#MMMCC:objects" channel lines (measure MMM,
// channel CC, the measure cut into as many equal steps as there are two-character objects), and
// the #RANDOM / #IF lines that pick what is read.
#include "charting/bms_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "charting/source_text.h"
#include "charting/source_timing.h"

namespace {

constexpr int Measures = 1000;            // #000 to #999
constexpr int ObjectIds = 62 * 62;        // two base-62 digits
constexpr size_t MostChannelLines = 1000000;
constexpr size_t MostDepth = 64;          // #RANDOM and #IF nested at most
constexpr size_t MostBranchLines = 16;    // branches named one a line, the rest counted
constexpr double MostMeasureLength = 1e6; // in 4/4 measures: past it, a length is broken

int Digit(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return base == 62 ? c - 'a' + 36 : c - 'a' + 10;
  return -1;
}

// Two digits of base (16, 36 or 62) as a number, or -1.
int Pair(std::string_view text, int base) {
  if (text.size() != 2) return -1;
  const int high = Digit(text[0], base), low = Digit(text[1], base);
  if (high < 0 || low < 0 || high >= base || low >= base) return -1;
  return high * base + low;
}

uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// #RANDOM, #IF and #SWITCH as they nest: what is read is what every open frame lets through.
enum class FrameKind { Random, If, Switch };

struct Frame {
  FrameKind Kind = FrameKind::If;
  long long Value = 0;   // a #RANDOM's or #SWITCH's branch
  bool Active = true;    // whether this frame lets its lines through
  bool Taken = false;    // an #IF: one of its branches was taken; a #SWITCH: a #CASE was met
  bool Skipped = false;  // a #SWITCH: its #SKIP was read
};

struct Branches {
  std::vector<Frame> Stack;
  size_t OverDepth = 0;  // frames opened past MostDepth, whose lines are all left out
  bool TooDeep = false;
  uint64_t Seed = 0;
  size_t Named = 0, Unnamed = 0;

  bool Active() const {
    return OverDepth == 0 && std::all_of(Stack.begin(), Stack.end(), [](const Frame& f) { return f.Active; });
  }
  // The branch drawn by the nearest #RANDOM below the frame at top (Stack.size(): above all).
  long long RandomValue(size_t top) const {
    for (size_t i = top; i-- > 0;)
      if (Stack[i].Kind == FrameKind::Random) return Stack[i].Value;
    return 0;
  }
  bool Open() {
    if (OverDepth > 0 || Stack.size() >= MostDepth) {
      TooDeep = true;
      ++OverDepth;
      return false;
    }
    return true;
  }
  // #RANDOM, #SETRANDOM, #SWITCH, #SETSWITCH: a branch drawn (or set), named in report.
  void Draw(FrameKind kind, const std::string& word, long long range, bool set, size_t line,
            std::vector<std::string>& report) {
    // A #RANDOM straight after another's lines (its #ENDRANDOM forgotten) ends that one.
    if (kind == FrameKind::Random && OverDepth == 0 && !Stack.empty() && Stack.back().Kind == kind) Stack.pop_back();
    if (!Open()) return;
    long long value = 0;
    if (Active() && range >= 1) {
      value = set ? range : 1 + static_cast<long long>(SplitMix(Seed) % static_cast<uint64_t>(range));
      if (Named < MostBranchLines) {
        ++Named;
        report.push_back("#" + word + " " + std::to_string(range) + " at line " + std::to_string(line) + ": branch " +
                         std::to_string(value) + " taken");
      } else {
        ++Unnamed;
      }
    }
    // A #SWITCH lets nothing through until a #CASE of its branch.
    Stack.push_back({kind, value, kind == FrameKind::Random, false, false});
  }
  void If(long long want) {
    if (!Open()) return;
    const bool taken = RandomValue(Stack.size()) == want;
    Stack.push_back({FrameKind::If, 0, taken, taken, false});
  }
  void ElseIf(bool always, long long want) {
    if (OverDepth > 0 || Stack.empty() || Stack.back().Kind != FrameKind::If) return;
    Frame& frame = Stack.back();
    frame.Active = !frame.Taken && (always || RandomValue(Stack.size() - 1) == want);
    frame.Taken = frame.Taken || frame.Active;
  }
  // #CASE (or #DEF, always): from the first that meets the branch on, until #SKIP.
  void Case(bool always, long long want) {
    if (OverDepth > 0 || Stack.empty() || Stack.back().Kind != FrameKind::Switch) return;
    Frame& frame = Stack.back();
    if (!frame.Skipped && (frame.Taken || always || frame.Value == want)) frame.Taken = frame.Active = true;
  }
  void Skip() {
    if (!Active()) return;
    for (auto it = Stack.rbegin(); it != Stack.rend(); ++it)
      if (it->Kind == FrameKind::Switch) {
        it->Skipped = true;
        it->Active = false;
        return;
      }
  }
  // #ENDIF, #ENDRANDOM, #ENDSW: the nearest frame of kind ends, and any left open inside it.
  void End(FrameKind kind) {
    if (OverDepth > 0) {
      --OverDepth;
      return;
    }
    if (std::none_of(Stack.begin(), Stack.end(), [&](const Frame& f) { return f.Kind == kind; })) return;
    while (Stack.back().Kind != kind) Stack.pop_back();
    Stack.pop_back();
  }
};

struct ChannelLine {
  int Measure;
  int Channel;
  std::string_view Objects;
};

struct Object {
  double Beat;
  int Column;  // the key's channel: 11-19 or 21-29, long notes' 51-69 brought there
  int Value;
  bool Long;
  size_t Order;  // as read, to keep the later of two at one place
};

// A header command's name: what follows "#" up to a space (upper case).
std::string CommandWord(std::string_view line) {
  const size_t end = line.find_first_of(" \t", 1);
  return UpperAscii(line.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
}

const char* DifficultyWord(int difficulty) {
  static const char* const words[] = {"BEGINNER", "NORMAL", "HYPER", "ANOTHER", "INSANE"};
  return difficulty >= 1 && difficulty <= 5 ? words[difficulty - 1] : "";
}

}  // namespace

std::vector<SourceChart> ReadBmsCharts(std::string_view bytes, bool pms, std::vector<std::string>& problems) {
  SourceChart chart;
  chart.Format = SourceFormat::Bms;
  Branches branches;
  branches.Seed = Fnv1a(bytes);
  std::string title, subtitle, level;
  int difficulty = 0, lnType = 1, base = 36;
  std::string_view bpmText = "130";  // what BMS players take without a #BPM
  std::vector<std::pair<std::string, std::string_view>> tables;  // #BPMxx #STOPxx #WAVxx, read once #BASE is known
  std::vector<std::string_view> lnObjectTexts;  // #LNOBJ, of which a file may give several
  std::vector<ChannelLine> channelLines;
  size_t leftOut = 0, linesLeftOut = 0, broken = 0;

  SourceLines lines(bytes);
  std::string_view raw;
  while (lines.Next(raw)) {
    const std::string_view line = TrimSpace(raw);
    if (line.size() < 2 || line.front() != '#') continue;
    const std::string word = CommandWord(line);
    const size_t valueAt = std::min(line.size(), 1 + word.size());
    const std::string_view value = TrimSpace(line.substr(valueAt));
    int number = 0;
    const bool whole = ParseWhole(value, number);
    const long long wanted = whole ? number : -1;
    if (word == "RANDOM" || word == "SETRANDOM" || word == "SWITCH" || word == "SETSWITCH") {
      const FrameKind kind = word.ends_with("RANDOM") ? FrameKind::Random : FrameKind::Switch;
      branches.Draw(kind, word, whole ? number : 0, word.starts_with("SET"), lines.Number, chart.Report);
      continue;
    }
    if (word == "IF") { branches.If(wanted); continue; }
    if (word == "ELSEIF") { branches.ElseIf(false, wanted); continue; }
    if (word == "ELSE") { branches.ElseIf(true, 0); continue; }
    if (word == "ENDIF" || word == "END") { branches.End(FrameKind::If); continue; }  // "#END IF" too
    if (word == "ENDRANDOM") { branches.End(FrameKind::Random); continue; }
    if (word == "CASE") { branches.Case(false, wanted); continue; }
    if (word == "DEF") { branches.Case(true, 0); continue; }
    if (word == "SKIP") { branches.Skip(); continue; }
    if (word == "ENDSW") { branches.End(FrameKind::Switch); continue; }
    if (!branches.Active()) continue;

    // #MMMCC:objects
    const size_t colon = line.find(':');
    if (colon == 6 && std::all_of(line.begin() + 1, line.begin() + 6, [](char c) { return c >= '0' && c <= '9'; })) {
      if (channelLines.size() >= MostChannelLines) {
        ++linesLeftOut;
        continue;
      }
      const int measure = (line[1] - '0') * 100 + (line[2] - '0') * 10 + (line[3] - '0');
      const int channel = (line[4] - '0') * 10 + (line[5] - '0');
      channelLines.push_back({measure, channel, TrimSpace(line.substr(7))});
      continue;
    }
    if (word == "TITLE") title = SourceText(value);
    else if (word == "SUBTITLE") subtitle = SourceText(value);
    else if (word == "ARTIST") chart.Artist = SourceText(value);
    else if (word == "PLAYLEVEL") level = SourceText(value);
    else if (word == "DIFFICULTY") difficulty = whole ? number : 0;
    else if (word == "BPM") bpmText = value;
    else if (word == "LNOBJ" && lnObjectTexts.size() < ObjectIds) lnObjectTexts.push_back(value);
    else if (word == "LNTYPE") lnType = whole && number == 2 ? 2 : 1;
    else if (word == "BASE") base = whole && number == 62 ? 62 : 36;
    else if (word.size() == 5 && (word.starts_with("BPM") || word.starts_with("WAV")))
      tables.push_back({word, value});
    else if (word.size() == 6 && word.starts_with("STOP")) tables.push_back({word, value});
    else if (word.size() == 7 && word.starts_with("EXBPM")) tables.push_back({word.substr(2), value});
  }
  // The tables, in the base the file counts in.
  std::vector<double> bpms(ObjectIds, NAN), stops(ObjectIds, NAN);
  std::vector<int> wavs(ObjectIds, -1);
  for (const auto& [word, value] : tables) {
    const int index = Pair(std::string_view(word).substr(word.size() - 2), base);
    if (index < 0) continue;
    if (word.starts_with("WAV")) {
      const std::string name = SourceFileName(value);
      if (name.empty()) continue;
      if (wavs[index] >= 0) chart.Samples[wavs[index]] = name;
      else wavs[index] = static_cast<int>(chart.Samples.size()), chart.Samples.push_back(name);
    } else {
      double number = NAN;
      ParseNumber(value, number);
      (word.starts_with("BPM") ? bpms : stops)[index] = number;
    }
  }
  double bpm = 0;
  if (!ParseNumber(bpmText, bpm)) {
    problems.push_back("a #BPM that can't be read (" + SourceText(bpmText) + ")");
    return {};
  }
  std::vector<bool> endsLong(ObjectIds, false);
  for (std::string_view text : lnObjectTexts)
    if (const int index = Pair(text, base); index > 0) endsLong[index] = true;

  // Where each measure starts, in beats: 4 a measure, times its length (channel 02).
  std::vector<double> length(Measures, 1.0), start(Measures + 1, 0.0);
  for (const ChannelLine& channel : channelLines)
    if (channel.Channel == 2) {
      double ratio = 0;
      if (ParseNumber(channel.Objects, ratio) && ratio > 0 && ratio <= MostMeasureLength) length[channel.Measure] = ratio;
      else ++broken;
    }
  for (int m = 0; m < Measures; ++m) start[m + 1] = start[m] + 4 * length[m];

  std::vector<TempoChange> tempos = {{0, bpm}};
  std::vector<BeatPause> pauses;
  std::vector<Object> objects;
  std::vector<std::pair<double, int>> background;  // beat, sample
  size_t undefined = 0;
  for (const ChannelLine& channel : channelLines) {
    const int c = channel.Channel;
    const bool visible = (c >= 11 && c <= 19) || (c >= 21 && c <= 29);
    const bool isLong = (c >= 51 && c <= 59) || (c >= 61 && c <= 69);
    if (!visible && !isLong && c != 1 && c != 3 && c != 8 && c != 9) continue;
    std::string objectText;
    for (char ch : channel.Objects)
      if (ch != ' ' && ch != '\t') objectText += ch;
    const size_t count = objectText.size() / 2;
    for (size_t i = 0; i < count; ++i) {
      const int v = Pair(std::string_view(objectText).substr(2 * i, 2), c == 3 ? 16 : base);
      if (v < 0) {
        ++broken;
        continue;
      }
      if (v == 0 && !(isLong && lnType == 2)) continue;
      const double beat =
          start[channel.Measure] + 4 * length[channel.Measure] * static_cast<double>(i) / static_cast<double>(count);
      if (c == 1) {
        if (wavs[v] >= 0 && RoomForOneMore(background, leftOut)) background.push_back({beat, wavs[v]});
      } else if (c == 3) {
        if (RoomForOneMore(tempos, leftOut)) tempos.push_back({beat, static_cast<double>(v)});
      } else if (c == 8 || c == 9) {
        const double amount = (c == 8 ? bpms : stops)[v];
        if (std::isnan(amount)) ++undefined;
        else if (c == 8 && RoomForOneMore(tempos, leftOut)) tempos.push_back({beat, amount});
        else if (c == 9 && RoomForOneMore(pauses, leftOut)) pauses.push_back({beat, 0, amount / 48, false});  // 192nds of a 4/4 measure
      } else if (RoomForOneMore(objects, leftOut)) {
        objects.push_back({beat, isLong ? c - 40 : c, v, isLong, objects.size()});
      }
    }
  }
  if (branches.TooDeep) chart.Report.push_back("#RANDOM, #IF or #SWITCH nested more than 64 deep: what is inside left out");
  if (branches.Unnamed > 0)
    chart.Report.push_back("and " + std::to_string(branches.Unnamed) + " more #RANDOM or #SWITCH branches taken");
  if (linesLeftOut > 0)
    chart.Report.push_back(std::to_string(linesLeftOut) + " channel lines past the most read (1,000,000) left out");
  if (broken > 0) chart.Report.push_back(std::to_string(broken) + " objects or measure lengths that can't be read left out");
  if (undefined > 0)
    chart.Report.push_back(std::to_string(undefined) + " tempo changes or stops of no #BPMxx or #STOPxx left out");

  // The layout, from the channels the notes use.
  std::array<bool, 30> used{};
  for (const Object& object : objects) used[object.Column] = used[object.Column] || object.Value != 0;
  const auto any = [&](int from, int to) { return std::any_of(used.begin() + from, used.begin() + to + 1, [](bool u) { return u; }); };
  std::array<int, 30> column;
  column.fill(-1);
  const bool second = any(21, 29);
  const bool pmsStandard = second && any(22, 25) && !any(21, 21) && !any(26, 29) && !any(16, 19);
  if (pms || pmsStandard || (!second && used[17])) {
    chart.Keys = 9;
    const int standard[] = {11, 12, 13, 14, 15, 22, 23, 24, 25};
    const int bmeStyle[] = {11, 12, 13, 14, 15, 18, 19, 16, 17};
    const bool isStandard = pmsStandard || (pms && any(22, 25));
    for (int i = 0; i < 9; ++i) column[(isStandard ? standard : bmeStyle)[i]] = i;
  } else if (second && any(11, 19)) {
    problems.push_back("a chart for both sides (double play: 10 or 14 keys and two scratches), which has no keyboard layout here");
    return {};
  } else {
    const int side = second ? 20 : 10;
    const bool seven = used[side + 8] || used[side + 9];
    const bool scratch = used[side + 6];
    chart.Keys = (seven ? 7 : 5) + (scratch ? 1 : 0);
    const int keysFrom = scratch && side == 10 ? 1 : 0;
    const int keyChannels[] = {1, 2, 3, 4, 5, 8, 9};
    for (int i = 0; i < (seven ? 7 : 5); ++i) column[side + keyChannels[i]] = keysFrom + i;
    if (scratch) chart.ScratchColumn = column[side + 6] = side == 10 ? 0 : chart.Keys - 1;
  }

  // The notes: each column's objects in order; an #LNOBJ object ends the note before it, a long
  // channel's objects pair up (#LNTYPE 1) or run while not 00 (#LNTYPE 2), the first its head.
  std::stable_sort(objects.begin(), objects.end(), [](const Object& a, const Object& b) {
    return a.Column != b.Column ? a.Column < b.Column : a.Beat < b.Beat;
  });
  struct Note {
    double Beat;
    int Column, Sample;
    bool Hold;
  };
  std::vector<Note> notes;
  size_t offLayout = 0;
  for (size_t i = 0; i < objects.size();) {
    size_t end = i;
    while (end < objects.size() && objects[end].Column == objects[i].Column) ++end;
    const int at = column[objects[i].Column];
    if (at < 0) {
      offLayout += end - i;
      i = end;
      continue;
    }
    const size_t firstNote = notes.size();
    bool inLong = false;
    double lastLong = -1;
    for (size_t k = i; k < end; ++k) {
      const Object& object = objects[k];
      const int sample = object.Value > 0 ? wavs[object.Value] : -1;
      if (!object.Long) {
        if (endsLong[object.Value]) {
          if (notes.size() > firstNote) notes.back().Hold = true;
          continue;
        }
        notes.push_back({object.Beat, at, sample, false});
      } else if (lnType == 1) {
        if (!inLong) notes.push_back({object.Beat, at, sample, true});
        inLong = !inLong;
      } else {
        // #LNTYPE 2: a long note runs while its objects are not 00; two objects at one place count once.
        if (object.Beat == lastLong) continue;
        lastLong = object.Beat;
        if (object.Value != 0 && !inLong) notes.push_back({object.Beat, at, sample, true});
        inLong = object.Value != 0;
      }
    }
    i = end;
  }
  if (offLayout > 0) chart.Report.push_back(std::to_string(offLayout) + " notes on channels outside the layout left out");

  std::vector<double> beats, ms;
  for (const Note& note : notes) beats.push_back(note.Beat);
  for (const auto& [beat, sample] : background) beats.push_back(beat);
  std::string error;
  if (!BeatsToMs(tempos, pauses, 0, beats, ms, error)) {
    problems.push_back("a chart with " + error);
    return {};
  }
  for (size_t i = 0; i < notes.size(); ++i) {
    SourceNote note;
    note.Ms = ms[i];
    note.Column = notes[i].Column;
    note.Sample = notes[i].Sample;
    note.HoldHead = notes[i].Hold;
    chart.Notes.push_back(note);
  }
  for (size_t i = 0; i < background.size(); ++i)
    chart.Background.push_back({ms[notes.size() + i], background[i].second, 0});
  chart.Title = title;
  std::string name = DifficultyWord(difficulty);
  if (!level.empty()) name += (name.empty() ? "" : " ") + level;
  if (!subtitle.empty()) name += (name.empty() ? "" : " ") + subtitle;
  chart.DifficultyName = name;
  return OnlySourceChart(std::move(chart), leftOut, "a BMS chart", problems);
}
