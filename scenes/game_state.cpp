// The state every screen shares, as the program starts: no key held, the title showing.
#include "scenes/game_state.h"

int KeyHoldTable[256];
int ButtonHoldTable[ButtonCount];
Scene SceneId = SceneTitle;

bool PressedOrRepeated(int key) {
  const int held = KeyHoldTable[key];
  return held == 1 || (held >= KeyRepeatAfter && (held - KeyRepeatAfter) % KeyRepeatEvery == 0);
}
