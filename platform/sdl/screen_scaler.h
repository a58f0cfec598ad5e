// The game's 640x480 screen scaled into a window's pixels on the CPU, for machines that draw
// without a graphics card: filtered (smooth) or by repeating pixels (sharp). Both surfaces hold
// 32-bit pixels of one format; only the rectangle `to` of the window is written, and of it only
// the rows above the window's row `untilRow`.
#pragma once
#include <SDL2/SDL.h>

// Bilinear: every window pixel blends the four screen pixels nearest its centre.
void ScaleSmooth(const SDL_Surface* screen, SDL_Surface* window, const SDL_Rect& to, int untilRow);
// Nearest neighbour: every window pixel is the screen pixel under its centre.
void ScaleSharp(const SDL_Surface* screen, SDL_Surface* window, const SDL_Rect& to, int untilRow);
