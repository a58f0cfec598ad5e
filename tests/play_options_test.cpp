// The [play] section of the settings file: every value it takes, hostile ones keeping the
// default with one line on standard error, and every option written and read back.
#include "settings/play_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "settings/settings.h"
#include "tests/settings_file_fixture.h"

namespace {

// Tests hand over a file's text and compare the options read from it as one short string, so a
// single expectation covers several fields and a failure shows them together.
class PlayOptionsFileTest : public SettingsFileFixture {
 protected:
  // The [play] options of a file of these bytes; what went to standard error in err.
  PlayOptions ReadPlay(const std::string& bytes, std::string& err) { return Read(bytes, err).Play; }
};

// "speed cover_top cover_bottom lift", the speed in quarters.
std::string Describe(const PlayOptions& o) {
  // The speed stays a whole number of quarters, so "speed = 2.5" is expected as 10 and the default
  // 1x as 4.
  return std::to_string(o.SpeedQuarters) + " " + std::to_string(o.CoverTop) + " " +
         std::to_string(o.CoverBottom) + " " + std::to_string(o.Lift);
}

// Values are given as the file has them and expected as Describe prints them. A refused value
// leaves what was there before it: the default, or an earlier good line's value, as "lift = 20"
// followed by "lift = 20000" gives 20. A key that comes twice takes its last good value, even
// across two [play] headers.
TEST_F(PlayOptionsFileTest, ValuesOutsideWhatAKeyTakesKeepTheDefaultWithOneLine) {
  const struct {
    const char* Name;
    const char* Text;
    const char* Options;
    // Whether a line is expected on standard error. It is one line for the whole file, not one for
    // each bad value: the "negative" case has two bad values and still expects one.
    bool Message;
  } cases[] = {
      {"none", "[window]\nwidth = 800\n", "4 0 0 0", false},
      {"every key", "[play]\nspeed = 2.5\ncover_top = 120\ncover_bottom = 40\nlift = 300\n", "10 120 40 300", false},
      {"letter case, a comment after", "[Play]\nSPEED = 0.25   ; slowest\nCover_Top = 400\n", "1 400 0 0", false},
      {"the slowest and fastest", "[play]\nspeed = .25\n[play]\nspeed = 4.00\n", "16 0 0 0", false},
      {"a whole number with a point", "[play]\nspeed = 3.\n", "12 0 0 0", false},
      {"not a step", "[play]\nspeed = 1.3\n", "4 0 0 0", true},
      {"below the slowest", "[play]\nspeed = 0\n", "4 0 0 0", true},
      {"past the fastest", "[play]\nspeed = 4.25\n", "4 0 0 0", true},
      {"negative", "[play]\nspeed = -1\ncover_top = -5\n", "4 0 0 0", true},
      {"not a number", "[play]\nspeed = fast\nlift = high\n", "4 0 0 0", true},
      {"a multiplier sign", "[play]\nspeed = 2x\n", "4 0 0 0", true},
      {"a huge number", "[play]\nspeed = 99999999999999999999\ncover_bottom = 99999999999999\n", "4 0 0 0", true},
      {"a cover past its range", "[play]\ncover_top = 401\ncover_bottom = 401\n", "4 0 0 0", true},
      {"a lift past its range", "[play]\nlift = 301\n", "4 0 0 0", true},
      {"fractional pixels", "[play]\nlift = 1.5\n", "4 0 0 0", true},
      {"empty", "[play]\nspeed =\n", "4 0 0 0", true},
      {"a bad line after a good one keeps the good", "[play]\nlift = 20\nlift = 20000\n", "4 0 0 20", true},
      {"another section's speed", "[sound]\nspeed = 2\n", "4 0 0 0", false},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(c.Options, Describe(ReadPlay(c.Text, err))) << c.Name;
    EXPECT_EQ(c.Message ? 1 : 0, std::count(err.begin(), err.end(), '\n')) << c.Name << ": " << err;
  }
  std::string err;
  // The message has to quote the key and the refused text, so that the player can find the line in
  // the file.
  ReadPlay("[play]\nspeed = 9\n", err);
  EXPECT_NE(std::string::npos, err.find("speed = \"9\"")) << err;
}

// "lanes early_late early_late_ms pacemaker" as the file writes them.
std::string DescribeNamed(const PlayOptions& o) {
  // Names come from LaneOrderName and PacemakerName, so the expected strings use their spelling
  // and not the file's: "pacemaker = a" is expected as "A".
  return std::string(LaneOrderName(o.Lanes)) + " " + (o.EarlyLate ? "on" : "off") + " " +
         std::to_string(o.EarlyLateMs) + " " + PacemakerName(o.Pace);
}

// The defaults are "off off 8 off", the 8 being early_late_ms. Names must match whole, whatever
// their case: "s-" and "random2" are both refused. The range of early_late_ms includes both ends,
// 0 and 100, while -1 and 101 are refused.
TEST_F(PlayOptionsFileTest, NamedValuesReadInAnyCaseAndUnknownOnesKeepTheDefault) {
  const struct {
    const char* Name;
    const char* Text;
    const char* Options;
    bool Message;
  } cases[] = {
      {"none", "[play]\nspeed = 2\n", "off off 8 off", false},
      {"every key", "[play]\nlanes = s-random\nearly_late = on\nearly_late_ms = 0\npacemaker = best\n", "s-random on 0 best", false},
      {"letter case", "[play]\nLanes = MIRROR\nearly_late = On\npacemaker = a\n", "mirror on 8 A", false},
      {"each rank", "[play]\npacemaker = S\npacemaker = B\n", "off off 8 B", false},
      {"unknown names", "[play]\nlanes = shuffle\nearly_late = yes\npacemaker = C\n", "off off 8 off", true},
      {"a name half there", "[play]\nlanes = s-\nlanes = random2\n", "off off 8 off", true},
      {"early and late past their range", "[play]\nearly_late_ms = 101\nearly_late_ms = -1\n", "off off 8 off", true},
      {"early and late at its range", "[play]\nearly_late_ms = 100\n", "off off 100 off", false},
      {"a bad value after a good one keeps the good", "[play]\nlanes = random\nlanes = upside-down\n", "random off 8 off", true},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(c.Options, DescribeNamed(ReadPlay(c.Text, err))) << c.Name;
    // Newlines are counted, so a second message fails the case just as a missing one does.
    EXPECT_EQ(c.Message ? 1 : 0, std::count(err.begin(), err.end(), '\n')) << c.Name << ": " << err;
  }
}

// Goes through each speed step, giving the other options values that change with it, so that two
// fields swapped or dropped by the writer or the reader would show.
TEST_F(PlayOptionsFileTest, EveryOptionSurvivesAWriteAndARead) {
  for (int quarters = MinSpeedQuarters; quarters <= MaxSpeedQuarters; ++quarters) {
    Settings settings;
    // The values are positional and follow the order of PlayOptions' members. Each must stay in
    // the range the reader takes, or it would come back as the default: at 16 quarters the top
    // cover is 400, its highest, and early_late_ms is 96 of at most 100. The remainders by 4 and 5
    // step through the lane orders and pacemakers.
    settings.Play = {quarters, quarters * 25, MaxCoverBottom - quarters, MaxLift - quarters * 3,
                     static_cast<LaneOrder>(quarters % 4), quarters % 2 == 0, quarters * 6,
                     static_cast<Pacemaker>(quarters % 5)};
    std::string error;
    ASSERT_TRUE(WriteSettings(Path, settings, error)) << error;
    std::ifstream file(Path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The speed must be the first line under the header, and the header must start a line of its
    // own.
    EXPECT_NE(std::string::npos, text.find("\n[play]\nspeed = " + SpeedText(quarters) + "\n")) << text;
    std::string err;
    EXPECT_TRUE(settings.Play == ReadPlay(text, err)) << quarters << ": " << text;
    // The writer must produce nothing that the reader complains about; equal options alone
    // wouldn't show that.
    EXPECT_EQ("", err);
  }
  // The loop uses SpeedText for its own expectation, so its spelling is pinned here: no trailing
  // zeros and no point for whole speeds, 4 quarters being "1" and 10 being "2.5".
  EXPECT_EQ("0.25 0.5 0.75 1 2.5 4", SpeedText(1) + " " + SpeedText(2) + " " + SpeedText(3) + " " +
                                         SpeedText(4) + " " + SpeedText(10) + " " + SpeedText(16));
}

}  // namespace
