// The SDL platform's window: its renderer, chosen by the machine it runs on, the game's back
// buffer, and the window's shape. Internal to platform/sdl; needs SDL2.
#pragma once
#include <SDL2/SDL.h>

#include <string>

#include "platform/platform.h"

// The game's back buffer, in pixels.
constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

struct WindowState {
  // Set before PlatformInit.
  std::string Caption;
  bool WaitForRetrace = false;

  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  // The game's 640x480 back buffer: every drawing goes here, and PresentFrame scales it into the
  // window. With a graphics card it is a texture the window's renderer draws into (screen);
  // without one, a surface that SDL's software renderer draws into (ScreenSurface) and the
  // platform scales into the window's own pixels. Where neither can be had, the game draws
  // straight into the window, scaled by SDL.
  SDL_Texture* Screen = nullptr;
  SDL_Surface* ScreenSurface = nullptr;
  // The window as the player left it (set before PlatformInit: as it opens), and how many times
  // it has changed since.
  WindowShape Shape;
  int ShapeChanges = 0;
};

// The window's state; the main thread's alone.
WindowState& SdlWindow();

// Opens the window in its shape, clamped to the desktop, with a renderer and the back buffer, and
// shows it. False, with SDL's error logged and no window left, where it can't. Until CloseWindow
// closes it, SetWindowShape shapes the window; before and after, it keeps the shape to open in.
bool OpenWindow();
void CloseWindow();  // with its renderer and back buffer
// F11 and Alt+Enter: the window goes fullscreen, or back from it.
void ToggleFullscreen();
// The shape the window has now: its modes from SDL, and its size whenever it is a plain window.
void UpdateShape();
