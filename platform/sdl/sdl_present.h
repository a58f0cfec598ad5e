// The SDL platform's frame: the back buffer cleared, drawn in colours scaled by the brightness,
// and presented scaled into the window. Internal to platform/sdl; needs SDL2.
#pragma once
#include <SDL2/SDL.h>

// A window just opened is drawn whole at the first present; the back buffer is cleared and
// presented from here on (the calls of platform.h refuse before), until EndPresent. EndPresent
// forgets the window's pixels as last sent, before its surface goes with the window.
void InitPresent();
void EndPresent();

// The whole window, its black bars too, is drawn again at the next present: what it showed may
// be gone.
void RepaintWindow();
// The window has a new size: repainted, its new pixels sent a band a frame from the next present.
void WindowResized();

// Where the back buffer goes in a window of that many real pixels: at 4:3, centred; with sharp,
// at a whole multiple of its size where one fits.
SDL_Rect ScreenPlacement(int outputWidth, int outputHeight, bool sharp);

// Colour parts of a MakeColor value scaled by the brightness.
SDL_Color ScaledColour(unsigned colour);
