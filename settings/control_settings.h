// The player's controls: which key and which pad or controller buttons act as each lane, and the
// sound offset. Keys are DirectInput key codes (a key's place on the keyboard, whatever its
// layout); buttons are the platform's button numbers (platform/platform.h).
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "songs/play_rules.h"

constexpr int MaxLaneButtons = 4;

struct LaneControls {
  int Key = 0;               // DirectInput key code
  std::vector<int> Buttons;  // pad buttons and controller buttons, at most MaxLaneButtons
};

// The sound offset's range in milliseconds; positive starts a song's sound earlier.
constexpr int MinSoundOffset = -300;
constexpr int MaxSoundOffset = 300;

struct ControlSettings {
  std::array<LaneControls, LaneCount> Lanes;  // by lane - 1
  int SoundOffset = 0;
  ControlSettings();  // S D F G Space H J K L; the pad as the play screen labels it; buttons 1 to 9
};

// What lane - 1 has by default.
LaneControls DefaultLaneControls(int lane);

// Whether a and b are the same text but for the letter case of ASCII letters: the settings file's
// sections, keys and names are read so.
bool SameLetterCaseAside(std::string_view a, std::string_view b);

// A key's name as the settings file writes it ("S", "Space", "Keypad7"), "" for a code with no
// name; and the code of a name, in any letter case, 0 for none.
std::string KeyName(int key);
int KeyFromName(const std::string& name);
// A button's name as the settings file writes it ("pad L2", "pad square", "button 3"), and back;
// -1 for none.
std::string ButtonName(int button);
int ButtonFromName(const std::string& name);
bool IsControllerButton(int button);

// The game's own keys and buttons, which no lane can take: Esc, Enter, the arrows, Backspace,
// F1, F2 (a play's retry) and F11; a pad's Back (Esc) and Start (Enter).
bool IsReservedKey(int key);
bool IsReservedButton(int button);

// Binding on the options screen. The lane gets the key, or the button in place of the lane's
// buttons of the same kind (pad or controller). "" when done; otherwise why not, and nothing
// changes: a key or button of another lane, one of the game's own, a key with no name.
std::string BindLaneKey(ControlSettings& controls, int lane, int key);
std::string BindLaneButton(ControlSettings& controls, int lane, int button);

// A lane's line in the settings file, "S, pad L2, button 1", and back. Reading fails on an
// unknown name, no key or a second one, too many buttons, a button twice or one of the game's own.
std::string LaneText(const LaneControls& lane);
bool ReadLaneText(const std::string& text, LaneControls& lane);
// Lanes that share a key or a button with another lane go back to their defaults, until none
// do; returns the lanes (1 to 9) that went back.
std::vector<int> ResetSharedControls(ControlSettings& controls);

// Where the game finds a lane's key: the lane whose key is key, 0 for none.
int LaneOfKey(const ControlSettings& controls, int key);
