// Names of keys and buttons, the default controls, and the rules of binding: one lane a key, one
// key a lane, and the game's own keys for no lane.
#include "settings/control_settings.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/platform.h"
#include "settings/ini_text.h"

namespace {

// Turns lane controls into settings-file text and back, and decides which keys and buttons a lane
// may take. The name tables are searched both ways, from code to name and from name to code. The
// two binding functions run through every refusal before they touch the controls, and give the
// reason as text. ReadLaneText sees a single line and can't know what other lanes hold, so sharing
// between lanes is left to ResetSharedControls, which works on the whole set.
struct KeyNameEntry {
  int Key;
  const char* Name;
};

// The keys a lane can be bound to, and the game's own, by DirectInput code; each is named after
// its place on a US keyboard (a JIS keyboard's extra keys by their own names).
constexpr KeyNameEntry KeyNames[] = {
    {0x01, "Esc"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"}, {0x06, "5"}, {0x07, "6"},
    {0x08, "7"}, {0x09, "8"}, {0x0A, "9"}, {0x0B, "0"}, {0x0C, "-"}, {0x90, "="}, {0x7D, "Yen"},
    {0x0E, "Backspace"}, {0x0F, "Tab"}, {0x10, "Q"}, {0x11, "W"}, {0x12, "E"}, {0x13, "R"},
    {0x14, "T"}, {0x15, "Y"}, {0x16, "U"}, {0x17, "I"}, {0x18, "O"}, {0x19, "P"}, {0x91, "["},
    {0x1A, "]"}, {0x1C, "Enter"}, {0x3A, "CapsLock"}, {0x1E, "A"}, {0x1F, "S"}, {0x20, "D"},
    {0x21, "F"}, {0x22, "G"}, {0x23, "H"}, {0x24, "J"}, {0x25, "K"}, {0x26, "L"}, {0x27, ";"},
    {0x92, "'"}, {0x1B, "\\"}, {0x94, "`"}, {0x2A, "LeftShift"}, {0x56, "102nd"}, {0x2C, "Z"},
    {0x2D, "X"}, {0x2E, "C"}, {0x2F, "V"}, {0x30, "B"}, {0x31, "N"}, {0x32, "M"}, {0x33, ","},
    {0x34, "."}, {0x35, "/"}, {0x2B, "Ro"}, {0x36, "RightShift"}, {0x1D, "LeftCtrl"},
    {0xDB, "LeftSuper"}, {0x38, "LeftAlt"}, {0x7B, "Muhenkan"}, {0x39, "Space"},
    {0x79, "Henkan"}, {0x70, "Kana"}, {0xB8, "RightAlt"}, {0xDC, "RightSuper"}, {0xDD, "Menu"},
    {0x9D, "RightCtrl"}, {0x3B, "F1"}, {0x3C, "F2"}, {0x3D, "F3"}, {0x3E, "F4"}, {0x3F, "F5"},
    {0x40, "F6"}, {0x41, "F7"}, {0x42, "F8"}, {0x43, "F9"}, {0x44, "F10"}, {0x57, "F11"},
    {0x58, "F12"}, {0xB7, "PrintScreen"}, {0x46, "ScrollLock"}, {0xC5, "Pause"},
    {0xD2, "Insert"}, {0xC7, "Home"}, {0xC9, "PageUp"}, {0xD3, "Delete"}, {0xCF, "End"},
    {0xD1, "PageDown"}, {0xC8, "Up"}, {0xCB, "Left"}, {0xCD, "Right"}, {0xD0, "Down"},
    {0x45, "NumLock"}, {0xB5, "Keypad/"}, {0x37, "Keypad*"}, {0x4A, "Keypad-"},
    {0x4E, "Keypad+"}, {0x9C, "KeypadEnter"}, {0x47, "Keypad7"}, {0x48, "Keypad8"},
    {0x49, "Keypad9"}, {0x4B, "Keypad4"}, {0x4C, "Keypad5"}, {0x4D, "Keypad6"},
    {0x4F, "Keypad1"}, {0x50, "Keypad2"}, {0x51, "Keypad3"}, {0x52, "Keypad0"},
    {0x53, "Keypad."}, {0x8D, "Keypad="}, {0xB3, "Keypad,"},
};

// A pad's buttons by position, named as the play screen labels them where it does.
constexpr const char* PadButtonNames[PadButtonCount] = {
    "cross", "circle", "square", "triangle", "back", "guide", "start", "L3", "R3", "L1", "R1",
    "up", "down", "left", "right", "misc", "paddle1", "paddle2", "paddle3", "paddle4",
    "touchpad", "L2", "R2"};

// The space belongs to the prefix, so "padL2" names no button. ButtonFromName trims what follows
// it, so extra spaces before "L2" do no harm.
constexpr std::string_view PadPrefix = "pad ";
constexpr std::string_view ButtonPrefix = "button ";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameLetterCaseAside(text.substr(0, prefix.size()), prefix);
}

// The lane (1 to 9) other than lane whose controls hold the key, or the button; 0 for none.
int OtherLaneWithKey(const ControlSettings& controls, int lane, int key) {
  for (int other = 1; other <= LaneCount; ++other)
    if (other != lane && controls.Lanes[other - 1].Key == key) return other;
  return 0;
}

// A lane can hold several buttons, so each other lane's whole list is searched; the lowest lane
// number that has the button is returned.
int OtherLaneWithButton(const ControlSettings& controls, int lane, int button) {
  for (int other = 1; other <= LaneCount; ++other) {
    const std::vector<int>& buttons = controls.Lanes[other - 1].Buttons;
    if (other != lane && std::find(buttons.begin(), buttons.end(), button) != buttons.end())
      return other;
  }
  return 0;
}

}  // namespace

// The lane must be 1 to LaneCount: both tables are indexed by lane - 1 without a check. Lane 5
// alone gets a second pad button, so its list is PadRight, PadWest and controller button 5, three
// entries and within MaxLaneButtons.
LaneControls DefaultLaneControls(int lane) {
  static constexpr int PadButtons[LaneCount] = {PadL2, PadL1, PadLeft, PadUp, PadRight,
                                                PadNorth, PadEast, PadR1, PadR2};
  LaneControls controls;
  controls.Key = DefaultLaneKeys[lane - 1];
  controls.Buttons = {PadButtons[lane - 1]};
  if (lane == 5) controls.Buttons.push_back(PadWest);
  controls.Buttons.push_back(ControllerButton(lane));
  return controls;
}

ControlSettings::ControlSettings() {
  for (int lane = 1; lane <= LaneCount; ++lane) Lanes[lane - 1] = DefaultLaneControls(lane);
}

std::string KeyName(int key) {
  for (const KeyNameEntry& entry : KeyNames)
    if (entry.Key == key) return entry.Name;
  return "";
}

// 0 can stand for no key because no entry of KeyNames has that code. ReadLaneText relies on this
// to try a name as a button once it matches no key.
int KeyFromName(const std::string& name) {
  for (const KeyNameEntry& entry : KeyNames)
    if (SameLetterCaseAside(name, entry.Name)) return entry.Key;
  return 0;
}

bool SameLetterCaseAside(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // A plain char can be negative for bytes above 127, and std::tolower is undefined for
           // such values, so each is cast to unsigned char first.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsControllerButton(int button) {
  return button >= ControllerButton(1) && button <= ControllerButton(ControllerButtons);
}

std::string ButtonName(int button) {
  if (button >= 0 && button < PadButtonCount) return std::string(PadPrefix) + PadButtonNames[button];
  // Controller buttons are named from 1, so ControllerButton(1) gives "button 1".
  if (IsControllerButton(button))
    return std::string(ButtonPrefix) + std::to_string(button - ControllerButton(1) + 1);
  return "";
}

int ButtonFromName(const std::string& text) {
  const std::string_view name = Trim(text);
  if (StartsWith(name, PadPrefix)) {
    const std::string_view pad = Trim(name.substr(PadPrefix.size()));
    for (int button = 0; button < PadButtonCount; ++button)
      if (SameLetterCaseAside(pad, PadButtonNames[button])) return button;
    return -1;
  }
  if (!StartsWith(name, ButtonPrefix)) return -1;
  const std::string_view number = Trim(name.substr(ButtonPrefix.size()));
  // Only one to three digits get through, so std::stoi can neither throw nor overflow, and a sign
  // or a decimal point is refused. "003" is read as 3; "0" passes here and is turned away by the
  // range test below.
  if (number.empty() || number.size() > 3 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  const int n = std::stoi(std::string(number));
  return n >= 1 && n <= ControllerButtons ? ControllerButton(n) : -1;
}

bool IsReservedKey(int key) {
  return std::find(std::begin(GameKeys), std::end(GameKeys), key) != std::end(GameKeys);
}

bool IsReservedButton(int button) { return button == PadBack || button == PadStart; }

// The name is looked up first because the later refusals quote it. Only other lanes count as a
// conflict, so binding a lane to the key it already has succeeds and changes nothing.
std::string BindLaneKey(ControlSettings& controls, int lane, int key) {
  if (!LaneExists(lane)) return "no such lane";
  const std::string name = KeyName(key);
  if (name.empty()) return "this key can't be used";
  if (IsReservedKey(key)) return name + " is the game's own key";
  if (const int other = OtherLaneWithKey(controls, lane, key))
    return name + " is lane " + std::to_string(other) + "'s key";
  controls.Lanes[lane - 1].Key = key;
  return "";
}

std::string BindLaneButton(ControlSettings& controls, int lane, int button) {
  if (!LaneExists(lane)) return "no such lane";
  const std::string name = ButtonName(button);
  if (name.empty()) return "this button can't be used";
  if (IsReservedButton(button)) return name + " is the game's own button";
  if (const int other = OtherLaneWithButton(controls, lane, button))
    return name + " is lane " + std::to_string(other) + "'s button";
  // The lane's buttons of the other kind stay.
  std::vector<int>& buttons = controls.Lanes[lane - 1].Buttons;
  // Removes the buttons of the new one's kind. Lane 5 at its defaults, given another pad button,
  // loses both PadRight and PadWest but keeps controller button 5.
  std::erase_if(buttons, [&](int b) { return IsControllerButton(b) == IsControllerButton(button); });
  // Placed at the front, so LaneText names the button just bound before the one kept.
  buttons.insert(buttons.begin(), button);
  return "";
}

std::string LaneText(const LaneControls& lane) {
  std::string text = KeyName(lane.Key);
  for (int button : lane.Buttons) {
    const std::string name = ButtonName(button);
    // A button without a name is passed over, since an empty item between commas would make
    // ReadLaneText refuse the whole line.
    if (name.empty()) continue;
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

bool ReadLaneText(const std::string& text, LaneControls& lane) {
  // The line is collected here and copied to lane only once all of it has passed, so a failed read
  // leaves the caller's lane as it was.
  LaneControls read;
  std::string_view rest = text;
  while (true) {
    const size_t comma = rest.find(',');
    // With no comma left, find gives npos and substr takes all the rest. After a trailing comma
    // the rest is empty, so "S," fails on its empty second item.
    const std::string item(Trim(rest.substr(0, comma)));
    if (item.empty()) return false;
    if (const int key = KeyFromName(item)) {
      if (read.Key != 0 || IsReservedKey(key)) return false;
      read.Key = key;
    } else {
      const int button = ButtonFromName(item);
      // The count is tested before the button is added: with four already read, a fifth fails the
      // line.
      if (button < 0 || IsReservedButton(button) ||
          static_cast<int>(read.Buttons.size()) == MaxLaneButtons ||
          std::find(read.Buttons.begin(), read.Buttons.end(), button) != read.Buttons.end())
        return false;
      read.Buttons.push_back(button);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // A pad's buttons press the lane's key: a lane has one.
  if (read.Key == 0) return false;
  lane = read;
  return true;
}

std::vector<int> ResetSharedControls(ControlSettings& controls) {
  std::vector<int> reset;
  // The defaults share nothing, so each round leaves fewer lanes to go back; nine at the most.
  for (bool again = true; again;) {
    again = false;
    // The sharing lanes are all gathered before any is reset, so both lanes of a pair are found
    // whatever their order. If lanes 1 and 2 both have X and lane 3 has D, the first round returns
    // lanes 1 and 2 to S and D. Lane 3 now shares D with lane 2, and the second round returns it
    // to F.
    std::vector<int> shared;
    for (int lane = 1; lane <= LaneCount; ++lane) {
      const LaneControls& controlsOfLane = controls.Lanes[lane - 1];
      bool shares = controlsOfLane.Key != 0 && OtherLaneWithKey(controls, lane, controlsOfLane.Key);
      for (int button : controlsOfLane.Buttons) shares |= OtherLaneWithButton(controls, lane, button) != 0;
      if (shares) shared.push_back(lane);
    }
    for (int lane : shared) {
      const LaneControls defaults = DefaultLaneControls(lane);
      // A lane that already has its defaults is not reported as reset and asks for no further
      // round; the lane it shares with is the one that goes back.
      if (controls.Lanes[lane - 1].Key == defaults.Key &&
          controls.Lanes[lane - 1].Buttons == defaults.Buttons)
        continue;
      controls.Lanes[lane - 1] = defaults;
      if (std::find(reset.begin(), reset.end(), lane) == reset.end()) reset.push_back(lane);
      again = true;
    }
  }
  // A later round can add a lower lane number than an earlier one did, so the order is settled
  // here.
  std::sort(reset.begin(), reset.end());
  return reset;
}

// The first match is enough where no two lanes share a key, which is how ResetSharedControls
// leaves the controls.
int LaneOfKey(const ControlSettings& controls, int key) {
  for (int lane = 1; lane <= LaneCount; ++lane)
    if (controls.Lanes[lane - 1].Key == key) return lane;
  return 0;
}
