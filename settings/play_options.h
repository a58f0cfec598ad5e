// The options a player chooses for every play: scroll speed, lane covers and lift, the lane order,
// early and late shown by each grade, and a pacemaker. None changes how a note is graded. Kept in
// the settings file's [play] section.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_text.h"

// Scroll speed in quarters of the play's own, 4 pixels a frame: 1 (0.25x) to 16 (4x).
constexpr int MinSpeedQuarters = 1;
constexpr int MaxSpeedQuarters = 16;
constexpr int NormalSpeedQuarters = 4;
// The covers and the lift in pixels, from 0 (none).
constexpr int MaxCoverTop = 400;
constexpr int MaxCoverBottom = 400;
constexpr int MaxLift = 300;

// Which lane a chart's note is played in: its own, its mirror image (lane 10 - L), one shuffle of
// the lanes for the whole play, or a lane chosen for each note.
enum class LaneOrder { Off, Mirror, Random, SRandom };
// What the pacemaker paces the play against: nothing, the chart's best play, or a rank's score.
enum class Pacemaker { Off, Best, RankS, RankA, RankB };
// FAST and SLOW show for errors of at least this many ms, 0 to MaxEarlyLateMs.
constexpr int DefaultEarlyLateMs = 8;
constexpr int MaxEarlyLateMs = 100;

struct PlayOptions {
  int SpeedQuarters = NormalSpeedQuarters;
  int CoverTop = 0;     // pixels of the lanes covered from the top: a note shows below it
  int CoverBottom = 0;  // pixels covered above the band: a note vanishes there
  int Lift = 0;         // pixels the band and the lane marks are drawn higher
  LaneOrder Lanes = LaneOrder::Off;
  bool EarlyLate = false;                  // FAST or SLOW and the error by each grade
  int EarlyLateMs = DefaultEarlyLateMs;    // errors below it show nothing
  Pacemaker Pace = Pacemaker::Off;
  bool operator==(const PlayOptions&) const = default;
};

// The speed as the file and the screens write it: "1", "0.25", "2.5".
std::string SpeedText(int quarters);

// The names the file and the screens write: "off", "mirror", "random", "s-random"; "off",
// "best", "S", "A", "B".
const char* LaneOrderName(LaneOrder order);
const char* PacemakerName(Pacemaker pace);
// A name back, in any letter case; false for none.
bool LaneOrderFromName(std::string_view name, LaneOrder& order);

// Whether key is one of [play]'s, letter case aside.
bool IsPlayKey(std::string_view key);
// One [play] entry's value into options; false, options as they were, for a value the key
// doesn't take: not a number, not a step of the speed, or out of its range.
bool ReadPlayValue(std::string_view key, std::string_view value, PlayOptions& options);
// The [play] entries for options, in the file's order.
std::vector<IniEntry> PlayEntries(const PlayOptions& options);
