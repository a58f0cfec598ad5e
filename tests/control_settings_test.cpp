// The player's controls: binding lanes on the options screen (and what is refused), their lines
// in the settings file, and a file's bad bindings falling back to the defaults.
#include "settings/control_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "settings/settings.h"
#include "tests/settings_file_fixture.h"

namespace {

// Every lane's line, "S, pad L2, button 1 | D, ...".
std::string Describe(const ControlSettings& controls) {
  std::string text;
  // The separator goes in only once text holds something, so the line neither starts nor ends with
  // a bar.
  for (const LaneControls& lane : controls.Lanes) text += (text.empty() ? "" : " | ") + LaneText(lane);
  return text;
}

// What an untouched ControlSettings reads as, lane by lane. The file tests cut it at its bars to
// build their expected lines, so the " | " between lanes must match the one Describe writes.
const std::string DefaultLanes =
    "S, pad L2, button 1 | D, pad L1, button 2 | F, pad left, button 3 | G, pad up, button 4 | "
    "Space, pad right, pad square, button 5 | H, pad triangle, button 6 | "
    "J, pad circle, button 7 | K, pad R1, button 8 | L, pad R2, button 9";

struct BindCase {
  const char* Name;
  int Lane;
  bool Button;  // else a key
  // A key code or a button number, as Button says. Pad and controller buttons share one numbering,
  // which ends below ButtonCount.
  int Code;
  const char* Refusal;  // "" when bound
  // The lane's whole line, so a row also shows which bindings stayed: PadSouth on lane 5 drops
  // both pad right and pad square but keeps button 5. After a refusal it is the default line.
  const char* LaneAfter;
};

TEST(Controls, BindingALaneTakesFreeKeysAndButtonsAndRefusesTheRest) {
  const BindCase cases[] = {
      {"a free key", 1, false, 0x1E, "", "A, pad L2, button 1"},
      {"its own key again", 1, false, 0x1F, "", "S, pad L2, button 1"},
      {"a keypad key", 9, false, 0x47, "", "Keypad7, pad R2, button 9"},
      {"another lane's key", 1, false, 0x20, "D is lane 2's key", "S, pad L2, button 1"},
      {"Enter", 3, false, 0x1C, "Enter is the game's own key", "F, pad left, button 3"},
      {"Esc", 3, false, 0x01, "Esc is the game's own key", "F, pad left, button 3"},
      {"an arrow", 3, false, 0xCB, "Left is the game's own key", "F, pad left, button 3"},
      {"Backspace", 3, false, 0x0E, "Backspace is the game's own key", "F, pad left, button 3"},
      {"F1", 3, false, 0x3B, "F1 is the game's own key", "F, pad left, button 3"},
      {"F2", 3, false, 0x3C, "F2 is the game's own key", "F, pad left, button 3"},
      {"a key with no name", 3, false, 0xF0, "this key can't be used", "F, pad left, button 3"},
      {"a pad button replaces the pad's", 5, true, PadSouth, "", "Space, pad cross, button 5"},
      {"a controller button replaces the controller's", 5, true, ControllerButton(12), "",
       "Space, button 12, pad right, pad square"},
      {"another lane's pad button", 6, true, PadL1, "pad L1 is lane 2's button",
       "H, pad triangle, button 6"},
      {"another lane's controller button", 6, true, ControllerButton(1),
       "button 1 is lane 1's button", "H, pad triangle, button 6"},
      {"Start", 6, true, PadStart, "pad start is the game's own button", "H, pad triangle, button 6"},
      {"Back", 6, true, PadBack, "pad back is the game's own button", "H, pad triangle, button 6"},
      {"past the buttons", 6, true, ButtonCount, "this button can't be used",
       "H, pad triangle, button 6"},
      {"no such lane", 10, false, 0x1E, "no such lane", ""},
  };
  for (const BindCase& c : cases) {
    // Each row starts from the defaults. Were the settings kept, the first row's A would still be
    // on lane 1 when the second expects S to be its own key.
    ControlSettings controls;
    const std::string refusal = c.Button ? BindLaneButton(controls, c.Lane, c.Code)
                                         : BindLaneKey(controls, c.Lane, c.Code);
    EXPECT_EQ(c.Refusal, refusal) << c.Name;
    // Lanes count from 1 but the array from 0. The row for lane 10 has no entry to look at, so
    // only its refusal is compared.
    if (c.Lane <= LaneCount) {
      EXPECT_EQ(c.LaneAfter, LaneText(controls.Lanes[c.Lane - 1])) << c.Name;
    }
    // Nothing else moves, and no two lanes ever share a key or a button.
    ControlSettings checked = controls;
    // An empty result means no lane had to go back. Had the refused D been bound to lane 1 all the
    // same, lanes 1 and 2 would share it and this would fail.
    EXPECT_TRUE(ResetSharedControls(checked).empty()) << c.Name;
  }
}

// Codes without a name, such as 0xF0, are skipped. Two codes with one name would fail here, since
// the name can lead back to only one of them.
TEST(Controls, EveryNamedKeyAndButtonReadsBackByItsName) {
  for (int key = 1; key < 256; ++key) {
    const std::string name = KeyName(key);
    if (!name.empty()) {
      EXPECT_EQ(key, KeyFromName(name)) << name;
    }
  }
  // Button numbers start at 0, so a failed lookup has to be -1 and not 0.
  for (int button = 0; button < ButtonCount; ++button) {
    const std::string name = ButtonName(button);
    if (!name.empty()) {
      EXPECT_EQ(button, ButtonFromName(name)) << name;
    }
  }
  // Names are matched whatever their letter case, for keys and buttons alike.
  EXPECT_EQ(0x39, KeyFromName("space"));
  EXPECT_EQ(PadL2, ButtonFromName("PAD l2"));
  // Controller buttons are named from 1 to 32, so the numbers just outside are refused. So is a
  // number with anything after it: "button 1x" must not pass for button 1.
  EXPECT_EQ(-1, ButtonFromName("button 33"));
  EXPECT_EQ(-1, ButtonFromName("button 0"));
  EXPECT_EQ(-1, ButtonFromName("button 1x"));
}

class ControlsFileTest : public SettingsFileFixture {};

TEST_F(ControlsFileTest, BoundControlsAndTheOffsetSurviveAWriteAndARead) {
  Settings settings;
  ASSERT_EQ("", BindLaneKey(settings.Controls, 1, 0x1E));
  // The order matters: while lane 1 still holds S, this binding would be refused.
  ASSERT_EQ("", BindLaneKey(settings.Controls, 2, 0x1F));  // S, free once lane 1 has A
  ASSERT_EQ("", BindLaneButton(settings.Controls, 5, PadSouth));
  // The highest controller button takes the place of button 9, and lane 9 keeps its pad R2.
  ASSERT_EQ("", BindLaneButton(settings.Controls, 9, ControllerButton(32)));
  settings.Controls.SoundOffset = -45;
  std::string error;
  ASSERT_TRUE(WriteSettings(Path, settings, error)) << error;
  Settings read;
  // Capturing starts just before the read, so the check below covers the reader's messages alone:
  // a file the game wrote itself must be read without complaint.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ReadSettings(Path, read));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ(Describe(settings.Controls), Describe(read.Controls));
  EXPECT_EQ(-45, read.Controls.SoundOffset);
}

struct FileCase {
  const char* Name;
  const char* Bytes;
  std::string Lanes;
  int Offset;
  bool Message;  // one line on standard error
};

TEST_F(ControlsFileTest, BadBindingsFallBackToTheDefaultsOfTheirLanes) {
  // The bar's place plus 2 skips the bar and the space after it, leaving the text from lane 2's
  // "D, pad L1, button 2" on.
  const std::string afterLane1 = DefaultLanes.substr(DefaultLanes.find('|') + 2);
  const std::string lane1A = "A, pad L2, button 1 | " + afterLane1;
  // A line in the file replaces the lane's whole binding, so one that names only a key leaves the
  // lane without buttons. Cutting at the next bar drops lane 2 as well, and the rest starts at
  // lane 3.
  const std::string keysOnly = "A | S | " + afterLane1.substr(afterLane1.find('|') + 2);
  const std::string& defaults = DefaultLanes;
  const FileCase cases[] = {
      {"a lane of its own", "[controls]\nlane1 = A, pad L2, button 1\n", lane1A, 0, false},
      {"letter case and spaces", "[Controls]\nLANE1 =  a ,PAD l2,  button 1\n", lane1A, 0, false},
      {"keys only", "[controls]\nlane1 = A\nlane2 = S\n", keysOnly, 0, false},
      {"unknown key", "[controls]\nlane1 = Hyper\n", defaults, 0, true},
      {"unknown pad button", "[controls]\nlane1 = A, pad Z9\n", defaults, 0, true},
      {"button out of range", "[controls]\nlane1 = A, button 33\n", defaults, 0, true},
      {"button 0", "[controls]\nlane1 = A, button 0\n", defaults, 0, true},
      {"two keys", "[controls]\nlane1 = A, Q\n", defaults, 0, true},
      {"no key", "[controls]\nlane1 = pad L2\n", defaults, 0, true},
      {"a game's own key", "[controls]\nlane1 = Enter\n", defaults, 0, true},
      {"F2, a play's retry", "[controls]\nlane1 = F2\n", defaults, 0, true},
      {"a game's own button", "[controls]\nlane1 = A, pad start\n", defaults, 0, true},
      {"five buttons", "[controls]\nlane1 = A, button 1, button 2, button 3, button 4, button 5\n",
       defaults, 0, true},
      {"empty", "[controls]\nlane1 =\n", defaults, 0, true},
      {"a key on two lanes", "[controls]\nlane1 = D\n", defaults, 0, true},
      {"a button on two lanes", "[controls]\nlane3 = F, pad L2\n", defaults, 0, true},
      {"offset", "[sound]\noffset = -120\n", defaults, -120, false},
      {"offset past the range", "[sound]\noffset = 9999\n", defaults, MaxSoundOffset, false},
      {"offset below the range", "[sound]\noffset = -301\n", defaults, MinSoundOffset, false},
      {"offset not a number", "[sound]\noffset = soon\n", defaults, 0, true},
  };
  for (const FileCase& c : cases) {
    std::string err;
    const Settings read = Read(c.Bytes, err);
    // A bad part costs the whole line: "A, pad Z9" gives lane 1 its S back and doesn't keep the A.
    // A binding can also clash with a default, as lane1 = D does with the D of lane 2, which the
    // file never mentions.
    EXPECT_EQ(c.Lanes, Describe(read.Controls)) << c.Name;
    // A number out of range is moved to the nearest limit without a message, while text that is no
    // number leaves 0 and is reported.
    EXPECT_EQ(c.Offset, read.Controls.SoundOffset) << c.Name;
    EXPECT_EQ(c.Message ? 1 : 0, std::count(err.begin(), err.end(), '\n')) << c.Name << ": " << err;
  }
}

TEST_F(ControlsFileTest, LanesSharingAKeyGoBackUntilNoneShare) {
  // Lanes 1 and 2 both say D: both go back, and lane 1's S then meets lane 3's S, which goes back
  // too. One line says which lanes.
  std::string err;
  const Settings read = Read("[controls]\nlane1 = D\nlane2 = D\nlane3 = S\n", err);
  // Lane 2 looks untouched because the D it asked for is also its default.
  EXPECT_EQ(DefaultLanes, Describe(read.Controls));
  // Lane 3 is named though no other line in the file says S: it clashes only once lane 1 is back
  // on its default.
  EXPECT_NE(std::string::npos, err.find("lanes 1, 2, 3 shared a key or button")) << err;
  EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
}

}  // namespace
