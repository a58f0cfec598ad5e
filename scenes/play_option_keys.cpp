// The option keys of a play and of song select, what they show, and when their changes are
// written.
#include "scenes/play_option_keys.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/note_height.h"
#include "settings/settings.h"
#include "songs/lane_order.h"

namespace {

// What Left and Right move in a play, in F1's order.
struct Movable {
  const char* Label;
  int PlayOptions::*Field;
  int Maximum;
};
constexpr Movable Movables[] = {
    {"TOP COVER", &PlayOptions::CoverTop, MaxCoverTop},
    {"BOTTOM COVER", &PlayOptions::CoverBottom, MaxCoverBottom},
    {"LIFT", &PlayOptions::Lift, MaxLift},
};

int Moving = 0;              // the Movables row Left and Right move
const char* Changed = nullptr;  // the label of the last change; nullptr before any
int ChangedAt = 0;
bool Unsaved = false;

bool Pressed(int key) { return KeyHoldTable[key] == 1; }

void Change(const char* label) {
  Changed = label;
  ChangedAt = NowMilliseconds();
  Unsaved = true;
}

bool ChangeShows() { return Changed && MillisecondsSince(ChangedAt, NowMilliseconds()) < OptionChangeShowsMs; }

bool StepSpeed(int key, int step) {
  int& quarters = PlayerSettings.Play.SpeedQuarters;
  if (!Pressed(key)) return false;
  quarters = std::clamp(quarters + step, MinSpeedQuarters, MaxSpeedQuarters);
  return true;
}

// "SPEED 2.5x  627 ms", "TOP COVER 120  500 ms", "LANES MIRROR  1600 ms".
std::string ChangeLine(const char* label) {
  const PlayOptions& options = PlayerSettings.Play;
  std::string value = SpeedText(options.SpeedQuarters) + "x";
  for (const Movable& movable : Movables)
    if (std::string_view(label) == movable.Label) value = std::to_string(options.*movable.Field);
  if (std::string_view(label) == "LANES") value = options.Lanes == LaneOrder::Off ? "OFF" : LaneOrderLabel(options.Lanes);
  return std::string(label) + " " + value + "  " + std::to_string(VisibleMilliseconds(options)) + " ms";
}

}  // namespace

void TakePlayOptionKeys() {
  if (StepSpeed(KeyUp, 1) || StepSpeed(KeyDown, -1)) Change("SPEED");
  // F1 says what Left and Right move, and once that shows, chooses the next.
  if (Pressed(KeyF1)) {
    if (ChangeShows() && Changed == Movables[Moving].Label) Moving = (Moving + 1) % static_cast<int>(std::size(Movables));
    Changed = Movables[Moving].Label;
    ChangedAt = NowMilliseconds();
  }
  const int step = PressedOrRepeated(KeyRight) ? CoverStep : PressedOrRepeated(KeyLeft) ? -CoverStep : 0;
  if (step != 0) {
    const Movable& movable = Movables[Moving];
    int& value = PlayerSettings.Play.*movable.Field;
    value = std::clamp(value + step, 0, movable.Maximum);
    Change(movable.Label);
  }
}

void DrawPlayOptionChange() {
  if (!ChangeShows()) return;
  DrawTextWithFont(430, 273, ChangeLine(Changed).c_str(), MakeColor(255, 255, 255), FontSet.PlayTitleFont, 0, 0);
}

void TakeSelectOptionKeys() {
  if (StepSpeed(KeyF5, -1) || StepSpeed(KeyF6, 1)) Change("SPEED");
  if (Pressed(KeyF7)) {
    LaneOrder& lanes = PlayerSettings.Play.Lanes;
    lanes = static_cast<LaneOrder>((static_cast<int>(lanes) + 1) % (static_cast<int>(LaneOrder::SRandom) + 1));
    Change("LANES");
  }
}

void DrawSelectPlayOptions() {
  if (PlayerSettings.Play == PlayOptions{} && !ChangeShows()) return;
  // "SPEED 1x  1600 ms  MIRROR"; "LANES OFF" for a moment after F7 turned them off.
  std::string line = ChangeLine("SPEED");
  const LaneOrder lanes = PlayerSettings.Play.Lanes;
  if (lanes != LaneOrder::Off) line += std::string("  ") + LaneOrderLabel(lanes);
  else if (ChangeShows() && std::string_view(Changed) == "LANES") line += "  LANES OFF";
  DrawTextWithFont(340, 399, line.c_str(), MakeColor(255, 255, 255), FontSet.PlayTitleFont, 0, 0);
}

void KeepChangedPlayOptions() {
  if (!Unsaved || SceneId == ScenePlay) return;
  SavePlayerSettings();
  Unsaved = false;
}

void KeepPlayOptionsAtShutDown() {
  if (Unsaved) SavePlayerSettings();
  Unsaved = false;
}

void ResetPlayOptionKeys() {
  Moving = 0;
  Changed = nullptr;
  ChangedAt = 0;
  Unsaved = false;
}
