// The state every screen shares, as the program starts: no key held, the title showing.
#include "scenes/game_state.h"

int KeyHoldTable[256];
int ButtonHoldTable[ButtonCount];
Scene SceneId = SceneTitle;
