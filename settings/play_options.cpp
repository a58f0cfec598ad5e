// The [play] section's keys, their ranges and how their values read and write.
#include "settings/play_options.h"

#include "settings/control_settings.h"

namespace {

constexpr const char* LaneOrderNames[] = {"off", "mirror", "random", "s-random"};
constexpr const char* PacemakerNames[] = {"off", "best", "S", "A", "B"};
constexpr const char* OffOn[] = {"off", "on"};

// The keys whose value is one of a few names.
constexpr const char* NamedKeys[] = {"lanes", "early_late", "pacemaker"};

// The keys whose value is a whole number from 0 to its maximum: pixels, or the ms of early and late.
struct PixelKey {
  const char* Name;
  int PlayOptions::*Field;
  int Maximum;
};
constexpr PixelKey PixelKeys[] = {
    {"cover_top", &PlayOptions::CoverTop, MaxCoverTop},
    {"cover_bottom", &PlayOptions::CoverBottom, MaxCoverBottom},
    {"lift", &PlayOptions::Lift, MaxLift},
    {"early_late_ms", &PlayOptions::EarlyLateMs, MaxEarlyLateMs},
};

// Which of names value is, letter case aside; -1 for none.
template <size_t N>
int NameIndex(const char* const (&names)[N], std::string_view value) {
  for (size_t i = 0; i < N; ++i)
    if (SameLetterCaseAside(value, names[i])) return static_cast<int>(i);
  return -1;
}

// A decimal number without a sign ("2", "0.75", ".5", "1.50") as a whole number of quarters;
// false for anything else and for a number that is not a whole number of quarters.
bool ParseQuarters(std::string_view text, long long& quarters) {
  long long whole = 0, fraction = 0, scale = 1;  // the number is whole + fraction / scale
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && whole < 1000; ++i) whole = whole * 10 + (text[i] - '0');
  const bool hasWhole = i > 0;
  bool hasFraction = false;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9' && scale < 1000000; ++i) {
      fraction = fraction * 10 + (text[i] - '0');
      scale *= 10;
      hasFraction = true;
    }
  }
  if (i != text.size() || (!hasWhole && !hasFraction)) return false;
  if (fraction * 4 % scale != 0) return false;
  quarters = whole * 4 + fraction * 4 / scale;
  return true;
}

bool ParsePixels(std::string_view text, long long& pixels) {
  if (text.empty() || text.size() > 9) return false;
  pixels = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    pixels = pixels * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::string SpeedText(int quarters) {
  static const char* const fractions[] = {"", ".25", ".5", ".75"};
  return std::to_string(quarters / 4) + fractions[quarters % 4];
}

const char* LaneOrderName(LaneOrder order) { return LaneOrderNames[static_cast<int>(order)]; }
const char* PacemakerName(Pacemaker pace) { return PacemakerNames[static_cast<int>(pace)]; }

bool LaneOrderFromName(std::string_view name, LaneOrder& order) {
  const int index = NameIndex(LaneOrderNames, name);
  if (index >= 0) order = static_cast<LaneOrder>(index);
  return index >= 0;
}

bool IsPlayKey(std::string_view key) {
  if (SameLetterCaseAside(key, "speed")) return true;
  for (const char* named : NamedKeys)
    if (SameLetterCaseAside(key, named)) return true;
  for (const PixelKey& known : PixelKeys)
    if (SameLetterCaseAside(key, known.Name)) return true;
  return false;
}

bool ReadPlayValue(std::string_view key, std::string_view value, PlayOptions& options) {
  long long number;
  if (SameLetterCaseAside(key, "speed")) {
    if (!ParseQuarters(value, number) || number < MinSpeedQuarters || number > MaxSpeedQuarters) return false;
    options.SpeedQuarters = static_cast<int>(number);
    return true;
  }
  if (SameLetterCaseAside(key, "lanes")) return LaneOrderFromName(value, options.Lanes);
  if (SameLetterCaseAside(key, "early_late")) {
    const int index = NameIndex(OffOn, value);
    if (index >= 0) options.EarlyLate = index == 1;
    return index >= 0;
  }
  if (SameLetterCaseAside(key, "pacemaker")) {
    const int index = NameIndex(PacemakerNames, value);
    if (index >= 0) options.Pace = static_cast<Pacemaker>(index);
    return index >= 0;
  }
  for (const PixelKey& known : PixelKeys) {
    if (!SameLetterCaseAside(key, known.Name)) continue;
    if (!ParsePixels(value, number) || number > known.Maximum) return false;
    options.*known.Field = static_cast<int>(number);
    return true;
  }
  return false;
}

std::vector<IniEntry> PlayEntries(const PlayOptions& options) {
  return {
      {"play", "speed", SpeedText(options.SpeedQuarters)},
      {"play", "lanes", LaneOrderName(options.Lanes)},
      {"play", "cover_top", std::to_string(options.CoverTop)},
      {"play", "cover_bottom", std::to_string(options.CoverBottom)},
      {"play", "lift", std::to_string(options.Lift)},
      {"play", "early_late", OffOn[options.EarlyLate ? 1 : 0]},
      {"play", "early_late_ms", std::to_string(options.EarlyLateMs)},
      {"play", "pacemaker", PacemakerName(options.Pace)},
  };
}
