// The options screen. Up and Down choose an entry, Page Up and Page Down a page; Left, Right and
// Enter change it; F1 or Backspace go back to the title. A lane waits for the next key or button
// pressed.
#include "scenes/options_scene.h"

#include <algorithm>
#include <string>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "scenes/calibration_scene.h"
#include "scenes/controls_in_use.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/note_height.h"
#include "scenes/play_option_keys.h"
#include "settings/settings.h"

namespace {

int Cursor = 0;
int LaneWaiting = 0;
std::string Message;
bool Unsaved = false;  // the offset or a play option, written once its key is let go
int Background = 0;
bool AskServerAgain = false;  // the sound server is asked afresh each time the screen opens

// A pad button as the play screen labels it (code page 932), else its position.
const char* PadLabel(int button) {
  switch (button) {
    case PadSouth: return "\x81\x7E";  // ×
    case PadEast: return "\x81\x9C";   // ●
    case PadWest: return "\x81\xA1";   // ■
    case PadNorth: return "\x81\xA3";  // ▲
    case PadUp: return "\x81\xAA";     // ↑
    case PadDown: return "\x81\xAB";   // ↓
    case PadLeft: return "\x81\xA9";   // ←
    case PadRight: return "\x81\xA8";  // →
    case PadL1: return "L1";
    case PadR1: return "R1";
    case PadL2: return "L2";
    case PadR2: return "R2";
    case PadLeftStick: return "L3";
    case PadRightStick: return "R3";
    default: return nullptr;
  }
}

std::string PadText(const LaneControls& lane) {
  std::string text;
  for (int button : lane.Buttons) {
    if (IsControllerButton(button)) continue;
    const char* label = PadLabel(button);
    if (!text.empty()) text += ' ';
    text += label ? std::string(label) : ButtonName(button).substr(4);
  }
  return text.empty() ? "-" : text;
}

std::string ControllerText(const LaneControls& lane) {
  std::string text;
  for (int button : lane.Buttons) {
    if (!IsControllerButton(button)) continue;
    if (!text.empty()) text += ' ';
    text += ButtonName(button).substr(7);
  }
  return text.empty() ? "-" : text;
}

std::string OffsetText(int offset) {
  return (offset > 0 ? "+" : "") + std::to_string(offset) + " ms";
}

void Save() {
  if (!SavePlayerSettings()) Message = "The settings can't be saved: see the terminal.";
}

void ChangeWindow(bool scaling) {
  WindowSettings& window = PlayerSettings.Window;
  WindowShape shape;
  GetWindowShape(shape);
  if (scaling)
    window.Scaling = window.Scaling == ScalingStyle::Sharp ? ScalingStyle::Smooth : ScalingStyle::Sharp;
  else
    window.Fullscreen = shape.Fullscreen == 0;
  shape.Fullscreen = window.Fullscreen ? 1 : 0;
  shape.Sharp = window.Scaling == ScalingStyle::Sharp ? 1 : 0;
  SetWindowShape(shape);
  Save();
}

void Bound(const std::string& refusal) {
  if (!refusal.empty()) {
    Message = refusal + " (Backspace: keep lane " + std::to_string(LaneWaiting) + " as it is)";
    return;
  }
  Message = "Lane " + std::to_string(LaneWaiting) + ": " +
            LaneText(PlayerSettings.Controls.Lanes[LaneWaiting - 1]) + ".";
  LaneWaiting = 0;
  UseControls(PlayerSettings.Controls);
  Save();
}

// Waiting for a lane's key or button: a button pressed in this frame first (a pad's buttons also
// press keys), then a key. Keys and buttons held since before the wait began are not new presses.
void WaitForBinding() {
  if (KeyHoldTable[KeyBackspace] == 1 || KeyHoldTable[KeyF1] == 1) {
    Message = "Lane " + std::to_string(LaneWaiting) + " is as it was.";
    LaneWaiting = 0;
    return;
  }
  for (int button = 0; button < ButtonCount; ++button) {
    if (ButtonHoldTable[button] == 1) return Bound(BindLaneButton(PlayerSettings.Controls, LaneWaiting, button));
  }
  for (int key = 1; key < 256; ++key) {
    if (KeyHoldTable[key] == 1) return Bound(BindLaneKey(PlayerSettings.Controls, LaneWaiting, key));
  }
}

// The page holding entry: 0 or 1.
int PageOf(int entry) { return entry >= OptionPages[1] ? 1 : 0; }

// The play options' entries: each one's field, its step and its range.
struct PlayEntry {
  int Entry;
  int PlayOptions::*Field;
  int Step;
  int Minimum;
  int Maximum;
};
constexpr PlayEntry PlayEntries[] = {
    {OptionSpeed, &PlayOptions::SpeedQuarters, 1, MinSpeedQuarters, MaxSpeedQuarters},
    {OptionCoverTop, &PlayOptions::CoverTop, CoverStep, 0, MaxCoverTop},
    {OptionCoverBottom, &PlayOptions::CoverBottom, CoverStep, 0, MaxCoverBottom},
    {OptionLift, &PlayOptions::Lift, CoverStep, 0, MaxLift},
    {OptionEarlyLateMs, &PlayOptions::EarlyLateMs, 1, 0, MaxEarlyLateMs},
};

// A choice among count values, one step on, round.
template <typename Choice>
void StepChoice(Choice& choice, int step, int count) {
  choice = static_cast<Choice>((static_cast<int>(choice) + step % count + count) % count);
}

void ChangeEntry(int step) {
  ControlSettings& controls = PlayerSettings.Controls;
  for (const PlayEntry& entry : PlayEntries) {
    if (entry.Entry != Cursor || step == 0) continue;
    int& value = PlayerSettings.Play.*entry.Field;
    value = std::clamp(value + step * entry.Step, entry.Minimum, entry.Maximum);
    Unsaved = true;
  }
  PlayOptions& play = PlayerSettings.Play;
  switch (Cursor) {
    case OptionLaneOrder: StepChoice(play.Lanes, step == 0 ? 1 : step, 4); Unsaved = true; break;
    case OptionPacemaker: StepChoice(play.Pace, step == 0 ? 1 : step, 5); Unsaved = true; break;
    case OptionEarlyLate: play.EarlyLate = !play.EarlyLate; Unsaved = true; break;
    case OptionSoundOffset:
      if (step == 0) break;
      controls.SoundOffset = std::clamp(controls.SoundOffset + step, MinSoundOffset, MaxSoundOffset);
      Unsaved = true;
      break;
    case OptionScaling: ChangeWindow(true); break;
    case OptionFullscreen: ChangeWindow(false); break;
    default: break;
  }
}

void Enter() {
  if (Cursor < OptionLane1 + LaneCount) {
    LaneWaiting = Cursor - OptionLane1 + 1;
    Message = "Press the key or button for lane " + std::to_string(LaneWaiting) +
              " (Backspace: keep it as it is)";
  } else if (Cursor == OptionCalibrate) {
    Message.clear();
    OpenCalibration();
  } else if (Cursor == OptionDefaultControls) {
    const int offset = PlayerSettings.Controls.SoundOffset;
    PlayerSettings.Controls = ControlSettings();
    PlayerSettings.Controls.SoundOffset = offset;
    UseControls(PlayerSettings.Controls);
    Message = "Every lane has its default key and buttons.";
    Save();
  } else {
    ChangeEntry(0);
  }
}

// Right of the sound offset's value: what the sound goes through. The game's own buffer is
// counted in the song's clock, so the offset is only the sound server's and the device's
// latency, and the player's.
constexpr int SoundNoteX = 300;
constexpr int SoundNoteY = 84 + 24 * OptionSoundOffset + 4;

void DrawSoundDevice(unsigned colour) {
  char driver[32];
  int rate = 0, buffer = 0;
  if (GetSoundDevice(driver, sizeof driver, &rate, &buffer) != 0) {
    DrawTextWithFont(SoundNoteX, SoundNoteY, "no sound device", colour, FontSet.PlayTitleFont, 0, 0);
    return;
  }
  DrawFormatWithFont(SoundNoteX, SoundNoteY, colour, FontSet.PlayTitleFont, "%s",
                     (std::string(driver) + " " + std::to_string(rate) + " Hz, buffer " +
                      std::to_string(rate > 0 ? (buffer * 1000 + rate / 2) / rate : 0) + " ms").c_str());
}

// Right of the calibration's row: what the sound server adds after the game, where there is a
// server to ask, which the song's clock counts itself where the server says how far it has played
// (the offset covers it only where it can't be asked). Asked afresh when the screen opens, as the
// player may have moved the sound to another output since (Bluetooth headphones add a great deal
// more); nothing while it is asked.
void DrawServerLatency(unsigned colour) {
  int microseconds = 0;
  const int asked = GetSoundServerLatency(AskServerAgain ? 1 : 0, &microseconds);
  AskServerAgain = false;
  const int y = SoundNoteY + 24;
  if (asked == 0)
    DrawFormatWithFont(490, y, colour, FontSet.PlayTitleFont, "server: %d ms", (microseconds + 500) / 1000);
  else if (asked == -2)
    DrawFormatWithFont(490, y, colour, FontSet.PlayTitleFont, "server: no figure");
}

// The second page: the play options, and the time a note is seen with them.
void DrawPlayPage(unsigned white, unsigned chosen, unsigned dim) {
  const PlayOptions& options = PlayerSettings.Play;
  DrawTextWithFont(200, 64, "Left, Right: change", dim, FontSet.PlayTitleFont, 0, 0);
  const int font = FontSet.CounterFont;
  for (int entry = OptionSpeed; entry < OptionCount; ++entry) {
    const int y = 84 + 24 * (entry - OptionSpeed);
    const unsigned colour = entry == Cursor ? chosen : white;
    if (entry == Cursor) DrawTextWithFont(24, y, ">", chosen, font, 0, 0);
    std::string label, value;
    switch (entry) {
      case OptionSpeed: label = "Speed"; value = SpeedText(options.SpeedQuarters) + "x"; break;
      case OptionCoverTop: label = "Top cover"; value = std::to_string(options.CoverTop) + " px"; break;
      case OptionCoverBottom: label = "Bottom cover"; value = std::to_string(options.CoverBottom) + " px"; break;
      case OptionLift: label = "Lift"; value = std::to_string(options.Lift) + " px"; break;
      case OptionLaneOrder: label = "Lanes"; value = LaneOrderName(options.Lanes); break;
      case OptionEarlyLate: label = "FAST/SLOW"; value = options.EarlyLate ? "on" : "off"; break;
      case OptionEarlyLateMs: label = "  shown from"; value = std::to_string(options.EarlyLateMs) + " ms"; break;
      default: label = "Pacemaker"; value = PacemakerName(options.Pace); break;
    }
    DrawFormatWithFont(44, y, colour, font, "%s", label.c_str());
    DrawFormatWithFont(200, y, colour, font, "%s", value.c_str());
  }
  const int y = 84 + 24 * (OptionCount - OptionSpeed) + 12;
  DrawFormatWithFont(44, y, white, FontSet.PlayTitleFont, "A note is seen for %d ms.", VisibleMilliseconds(options));
  const char* const help[] = {"In a play: Up and Down change the speed,",
                              "Left and Right move the top cover, the bottom cover or the lift,",
                              "F1 choosing which. On song select: F5 and F6 change the speed."};
  for (int line = 0; line < 3; ++line)
    DrawTextWithFont(44, y + 22 + 18 * line, help[line], dim, FontSet.PlayTitleFont, 0, 0);
}

// The first page: the controls, the sound and the window.
void DrawControlsPage(unsigned white, unsigned chosen, unsigned dim) {
  DrawTextWithFont(200, 64, "key", dim, FontSet.PlayTitleFont, 0, 0);
  DrawTextWithFont(330, 64, "pad", dim, FontSet.PlayTitleFont, 0, 0);
  DrawTextWithFont(470, 64, "controller", dim, FontSet.PlayTitleFont, 0, 0);
  const ControlSettings& controls = PlayerSettings.Controls;
  const WindowSettings& window = PlayerSettings.Window;
  for (int entry = 0; entry < OptionPages[1]; ++entry) {
    const int y = 84 + 24 * entry;
    const unsigned colour = entry == Cursor ? chosen : white;
    const int font = FontSet.CounterFont;
    if (entry == Cursor) DrawTextWithFont(24, y, ">", chosen, font, 0, 0);
    if (entry < OptionLane1 + LaneCount) {
      const int lane = entry - OptionLane1 + 1;
      const LaneControls& lanes = controls.Lanes[lane - 1];
      DrawFormatWithFont(44, y, colour, font, "Lane %d", lane);
      const bool waiting = lane == LaneWaiting;
      DrawFormatWithFont(200, y, colour, font, "%s", waiting ? "..." : KeyName(lanes.Key).c_str());
      DrawFormatWithFont(330, y, colour, font, "%s", PadText(lanes).c_str());
      DrawFormatWithFont(470, y, colour, font, "%s", ControllerText(lanes).c_str());
      continue;
    }
    std::string label, value;
    switch (entry) {
      case OptionSoundOffset: label = "Sound offset"; value = OffsetText(controls.SoundOffset); break;
      case OptionCalibrate: label = "Calibrate"; value = "Enter: tap to the clicks"; break;
      case OptionScaling: label = "Scaling"; value = window.Scaling == ScalingStyle::Sharp ? "sharp" : "smooth"; break;
      case OptionFullscreen: label = "Fullscreen"; value = window.Fullscreen ? "on" : "off"; break;
      default: label = "Defaults"; value = "Enter: every lane's key and buttons"; break;
    }
    DrawFormatWithFont(44, y, colour, font, "%s", label.c_str());
    DrawFormatWithFont(200, y, colour, font, "%s", value.c_str());
  }
}

void Draw() {
  DrawOptionsBackground();
  const unsigned white = MakeColor(255, 255, 255);
  const unsigned chosen = MakeColor(126, 206, 244);
  const unsigned dim = MakeColor(150, 150, 170);
  DrawTextWithFont(44, 64, PageOf(Cursor) == 0 ? "PgDn: play" : "PgUp: controls", dim, FontSet.PlayTitleFont, 0, 0);
  if (PageOf(Cursor) == 1) {
    DrawPlayPage(white, chosen, dim);
  } else {
    DrawControlsPage(white, chosen, dim);
    DrawSoundDevice(dim);
    DrawServerLatency(dim);
  }
  if (!Message.empty()) DrawFormatWithFont(44, 424, white, FontSet.PlayTitleFont, "%s", Message.c_str());
  // Under it, for the rest of the run: where the settings file that couldn't be read was kept.
  if (const std::string& aside = SettingsSetAside(); !aside.empty()) {
    const std::string line = "Unreadable settings file kept as " + Utf8ToCp932(aside.substr(aside.rfind('/') + 1));
    DrawTextWithFont(44, 446, line.c_str(), MakeColor(231, 46, 40), FontSet.PlayTitleFont, 0, 0);
  }
}

}  // namespace

void OpenOptions() {
  Cursor = 0;
  LaneWaiting = 0;
  Message.clear();
  Unsaved = false;
  AskServerAgain = true;
  SceneId = SceneOptions;
}

void ReturnFromCalibration(bool offsetTaken) {
  Message = offsetTaken ? "The sound offset is now " + OffsetText(PlayerSettings.Controls.SoundOffset) + "."
                        : std::string();
  if (offsetTaken) Save();
  SceneId = SceneOptions;
}

void RunOptionsScene() {
  const bool up = KeyHoldTable[KeyUp] == 1, down = KeyHoldTable[KeyDown] == 1;
  // A pad's D-pad presses the arrows too: while a lane waits, a button is a button.
  const bool newButton = std::any_of(ButtonHoldTable, ButtonHoldTable + ButtonCount,
                                     [](int held) { return held == 1; });
  if (LaneWaiting && (newButton || (!up && !down))) {
    WaitForBinding();
  } else if (up || down) {
    // Moving on leaves a lane waiting for its key as it was.
    if (LaneWaiting) Message.clear();
    LaneWaiting = 0;
    Cursor = (Cursor + (up ? OptionCount - 1 : 1)) % OptionCount;
  } else if (KeyHoldTable[KeyPageDown] == 1 || KeyHoldTable[KeyPageUp] == 1) {
    Cursor = OptionPages[1 - PageOf(Cursor)];
  } else if (KeyHoldTable[KeyBackspace] == 1 || KeyHoldTable[KeyF1] == 1) {
    SceneId = SceneTitle;
  } else if (KeyHoldTable[KeyEnter] == 1) {
    Enter();
  } else if (PressedOrRepeated(KeyLeft)) {
    ChangeEntry(-1);
  } else if (PressedOrRepeated(KeyRight)) {
    ChangeEntry(1);
  }
  // The offset and the play options are written once the key that changes them is let go.
  if (Unsaved && KeyHoldTable[KeyLeft] == 0 && KeyHoldTable[KeyRight] == 0) {
    Unsaved = false;
    Save();
  }
  if (SceneId == SceneOptions) Draw();
}

int OptionCursor() { return Cursor; }
int OptionLaneWaiting() { return LaneWaiting; }
const std::string& OptionMessage() { return Message; }

void DrawOptionsBackground() {
  // Loaded only when first needed: a game folder from before the options screen has no such
  // picture, and the screen shows on black.
  if (Background == 0) Background = LoadImageFile("img/big/options.png", 0);
  DrawImage(0, 0, Background, 1);
}
