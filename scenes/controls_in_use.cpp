// The player's controls put to use.
#include "scenes/controls_in_use.h"

#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/judgement.h"

void UseControls(const ControlSettings& controls) {
  ClearButtonBindings();
  for (int lane = 1; lane <= LaneCount; ++lane) {
    const LaneControls& lanes = controls.Lanes[lane - 1];
    LaneKey[lane - 1] = lanes.Key;
    for (int button : lanes.Buttons) BindButton(button, lanes.Key);
  }
  // The menus, from a pad. A lane's button may press a menu key as well: no screen reads both.
  BindButton(PadUp, KeyUp);
  BindButton(PadDown, KeyDown);
  BindButton(PadLeft, KeyLeft);
  BindButton(PadRight, KeyRight);
  BindButton(PadSouth, KeyEnter);
  BindButton(PadStart, KeyEnter);
  BindButton(PadBack, KeyEsc);
}
