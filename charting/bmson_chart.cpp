// The bmson JSON read with nlohmann-json, no exception let out: whatever isn't the type it
// should be counts as missing.
#include "charting/bmson_chart.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "charting/source_text.h"
#include "charting/source_timing.h"
#include "platform/cp932.h"
#include "platform/utf8.h"

namespace {

using Json = nlohmann::json;

constexpr int MostKeys = 64;  // the widest keyboard-Nk layout read
constexpr size_t MostBytes = 16 << 20;  // parsed whole, a JSON file takes some ten times its size

// Null both when the key is absent and when object isn't a JSON object, so callers can pass array
// elements unchecked. The pointer reaches into the parsed document and lasts only as long as it.
const Json* Member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Passing NAN as otherwise lets a caller tell a missing number from a real 0.
double NumberOf(const Json& object, const char* key, double otherwise) {
  const Json* value = Member(object, key);
  if (!value || !value->is_number()) return otherwise;
  const double number = value->get<double>();
  return std::isfinite(number) ? number : otherwise;
}

std::string TextOf(const Json& object, const char* key) {
  const Json* value = Member(object, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// The empty array is static because a reference to it is returned; a loop over a missing list then
// simply runs zero times.
const Json& ArrayOf(const Json& object, const char* key) {
  static const Json empty = Json::array();
  const Json* value = Member(object, key);
  return value && value->is_array() ? *value : empty;
}

// A number such as 1 is no boolean and counts as false.
bool BoolOf(const Json& object, const char* key) {
  const Json* value = Member(object, key);
  return value && value->is_boolean() && value->get<bool>();
}

}  // namespace

std::vector<SourceChart> ReadBmsonCharts(std::string_view bytes, std::vector<std::string>& problems) {
  // Checked before the bytes are copied, decoded or parsed.
  if (bytes.size() > MostBytes) {
    problems.push_back("a bmson file over 16 MB, more than a chart needs");
    return {};
  }
  // JSON is UTF-8; a file written in Shift-JIS is read as that.
  const std::string text = IsValidUtf8(bytes) ? std::string(bytes) : Cp932ToUtf8(bytes);
  // The false turns exceptions off: a syntax error comes back as a discarded value, tested next.
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    problems.push_back("a bmson file that isn't a JSON object");
    return {};
  }
  SourceChart chart;
  chart.Format = SourceFormat::Bmson;
  // With no info object the title and artist stay empty, and the init_bpm check below refuses the
  // chart.
  static const Json none = Json::object();
  const Json* infoMember = Member(root, "info");
  const Json& info = infoMember && infoMember->is_object() ? *infoMember : none;
  chart.Title = SourceText(TextOf(info, "title"));
  chart.Artist = SourceText(TextOf(info, "artist"));
  std::string name = SourceText(TextOf(info, "chart_name"));
  const double level = NumberOf(info, "level", NAN);
  // A missing level is NAN, which fails this comparison, and the bound keeps the cast in range.
  // "HYPER" with level 7.9 becomes "HYPER 7".
  if (std::fabs(level) < 1e9) name += (name.empty() ? "" : " ") + std::to_string(static_cast<long long>(level));
  const std::string subtitle = SourceText(TextOf(info, "subtitle"));
  if (!subtitle.empty()) name += (name.empty() ? "" : " ") + subtitle;
  chart.DifficultyName = name;

  // Lanes as the mode shows them: keys, and a scratch lane or none.
  std::string mode = TextOf(info, "mode_hint");
  if (mode.empty()) mode = "beat-7k";
  int keys = 0, scratchLane = 0;
  if (mode == "beat-5k") keys = 5, scratchLane = 6;
  else if (mode == "beat-7k") keys = 7, scratchLane = 8;
  else if (mode == "popn-5k") keys = 5;
  else if (mode == "popn-9k") keys = 9;
  else if (mode.starts_with("keyboard-") && mode.ends_with("k")) {
    // "keyboard-" is 9 characters and the final "k" one more, so "keyboard-24k" (12 long) gives 2
    // characters from the ninth on, "24". Both tests passing means at least 10 characters, so the
    // length can't wrap below zero.
    ParseWhole(std::string_view(mode).substr(9, mode.size() - 10), keys);
    if (keys < 1 || keys > MostKeys) keys = 0;
  }
  if (keys == 0) {
    problems.push_back("a bmson chart of mode \"" + SourceText(mode) + "\", which has no keyboard layout here");
    return {};
  }

  const double resolution = NumberOf(info, "resolution", 240);
  const double initBpm = NumberOf(info, "init_bpm", NAN);
  // Pulses are divided by this to make beats: at 240, y 480 is beat 2.
  if (!(resolution >= 1)) {
    problems.push_back("a bmson chart whose resolution is below 1 pulse a beat");
    return {};
  }
  if (std::isnan(initBpm)) {
    problems.push_back("a bmson chart without its init_bpm");
    return {};
  }
  std::vector<TempoChange> tempos = {{0, initBpm}};
  std::vector<BeatPause> pauses;
  size_t leftOut = 0, broken = 0;
  for (const Json& event : ArrayOf(root, "bpm_events")) {
    const double y = NumberOf(event, "y", NAN), bpm = NumberOf(event, "bpm", NAN);
    if (std::isnan(y) || std::isnan(bpm)) ++broken;
    else if (RoomForOneMore(tempos, leftOut)) tempos.push_back({y / resolution, bpm});
  }
  for (const Json& event : ArrayOf(root, "stop_events")) {
    // duration is in pulses like y: 120 at a resolution of 240 pauses for half a beat.
    const double y = NumberOf(event, "y", NAN), duration = NumberOf(event, "duration", NAN);
    if (std::isnan(y) || std::isnan(duration)) ++broken;
    else if (RoomForOneMore(pauses, leftOut)) pauses.push_back({y / resolution, 0, duration / resolution, false});
  }

  // Each channel's notes in pulse order, so that a continuing note knows where its sound started.
  struct Pulse {
    double Beat;
    int Lane;  // 0: a background sound
    // Index into chart.Samples, one entry a channel.
    int Sample;
    // Only whether l is above 0 is kept, not the length.
    bool Hold, Continues;
  };
  std::vector<Pulse> pulses;
  bool scratchUsed = false;
  size_t offLanes = 0;
  for (const Json& channel : ArrayOf(root, "sound_channels")) {
    // Without a sample entry a channel's notes would have no index to carry, so reading stops
    // here.
    if (!RoomForOneMore(chart.Samples, leftOut)) break;
    const int sample = static_cast<int>(chart.Samples.size());
    chart.Samples.push_back(SourceFileName(TextOf(channel, "name")));
    for (const Json& note : ArrayOf(channel, "notes")) {
      // A note without x is a background sound; one without y can't be placed.
      const double y = NumberOf(note, "y", NAN), x = NumberOf(note, "x", 0);
      if (std::isnan(y)) {
        ++broken;
        continue;
      }
      // The range is tested before the cast, since converting a double that doesn't fit an int is
      // undefined.
      const int lane = x >= 0 && x <= MostKeys + 1 ? static_cast<int>(x) : -1;
      // lane != x drops fractions: 2.5 is cast to 2 and differs.
      if (lane < 0 || lane > std::max(keys, scratchLane) || lane != x) {
        ++offLanes;
        continue;
      }
      // Modes without a scratch have scratchLane 0, which background notes would otherwise match.
      scratchUsed = scratchUsed || (scratchLane > 0 && lane == scratchLane);
      if (RoomForOneMore(pulses, leftOut))
        pulses.push_back({y / resolution, lane, sample, NumberOf(note, "l", 0) > 0, BoolOf(note, "c")});
    }
  }
  // Sorting by sample first puts each channel's notes side by side, which the startedAt loop
  // relies on; stable, so notes on one beat keep the file's order.
  std::stable_sort(pulses.begin(), pulses.end(), [](const Pulse& a, const Pulse& b) {
    return a.Sample != b.Sample ? a.Sample < b.Sample : a.Beat < b.Beat;
  });
  // ms[i] is the time of pulses[i], so pulses must keep its order from here on.
  std::vector<double> beats, ms;
  for (const Pulse& pulse : pulses) beats.push_back(pulse.Beat);
  std::string error;
  if (!BeatsToMs(tempos, pauses, 0, beats, ms, error)) {
    problems.push_back("a bmson chart with " + error);
    return {};
  }
  chart.Keys = keys + (scratchUsed ? 1 : 0);
  if (scratchUsed) chart.ScratchColumn = 0;
  double startedAt = 0;
  for (size_t i = 0; i < pulses.size(); ++i) {
    const Pulse& pulse = pulses[i];
    // A channel's first note starts the sound even if marked as continuing. With a start at 1000
    // ms, continuing notes at 1500 and 2200 begin 500 and 1200 ms into it.
    if (i == 0 || pulses[i - 1].Sample != pulse.Sample || !pulse.Continues) startedAt = ms[i];
    const double from = pulse.Continues ? ms[i] - startedAt : 0;
    if (pulse.Lane == 0) {
      chart.Background.push_back({ms[i], pulse.Sample, from});
      continue;
    }
    SourceNote note;
    note.Ms = ms[i];
    // Lane 1 of beat-7k is column 1 when the scratch is used and column 0 when it isn't. That
    // depends on all the notes, so columns wait for this second pass.
    note.Column = pulse.Lane == scratchLane ? 0 : pulse.Lane - 1 + (scratchUsed ? 1 : 0);
    note.Sample = pulse.Sample;
    note.HoldHead = pulse.Hold;
    note.SampleFromMs = from;
    chart.Notes.push_back(note);
  }
  if (offLanes > 0) chart.Report.push_back(std::to_string(offLanes) + " notes on no lane of " + mode + " left out");
  if (broken > 0) chart.Report.push_back(std::to_string(broken) + " notes or events without their numbers left out");
  return OnlySourceChart(std::move(chart), leftOut, "a bmson chart", problems);
}
