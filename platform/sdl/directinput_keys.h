// Translation from SDL scancodes to DirectInput key codes (DIK_*), the numbers the game's key
// settings are stored in. Needs nothing: callers pass SDL_Scancode values as plain ints.
#pragma once

// The DirectInput key code (1..255) for an SDL scancode, as DirectInput reports that physical
// key on a Japanese 106/109-key keyboard; 0 when DirectInput has no such key or the value is
// not an SDL scancode at all (negative, SDL_SCANCODE_UNKNOWN, >= SDL_NUM_SCANCODES).
int DirectInputKeyFromScancode(int scancode);
