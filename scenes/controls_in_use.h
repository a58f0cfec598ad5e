// The player's controls put to use: the key of each lane, and the keys that the buttons of pads
// and controllers press, so that every screen reads them as keys.
#pragma once
#include "settings/control_settings.h"

// Sets LaneKey and binds the buttons: each lane's buttons press its key; on any pad the D-pad
// also presses the arrows, the south button and Start press Enter, and Back presses Esc.
void UseControls(const ControlSettings& controls);
