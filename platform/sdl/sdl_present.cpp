// The SDL platform's frame: cleared black, coloured by the brightness, and presented: scaled into
// the window with black bars, by the renderer or, without a graphics card, on the CPU. Needs SDL2.
#include "platform/sdl/sdl_present.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/platform_arguments.h"
#include "platform/sdl/screen_scaler.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_lasting.h"
#include "platform/sdl/sdl_window.h"

namespace {

struct PresentState {
  bool Up = false;  // between InitPresent and EndPresent
  bool RepaintWindow = true;  // the whole window, bars too, at the next present (else the picture)
  // The window's pixels as last sent; new ones (a new size) reach the display a band at a time.
  const SDL_Surface* WindowPixels = nullptr;
  int WindowBandsSent = 0;
  int Brightness[3] = {255, 255, 255};
};

PresentState& State() { return LastingState<PresentState>(); }

// Black where the picture at `to` doesn't reach, above the row untilRow.
void FillBars(SDL_Surface* window, const SDL_Rect& to, int untilRow) {
  const Uint32 black = SDL_MapRGB(window->format, 0, 0, 0);
  const int w = window->w;
  const int h = window->h;
  const SDL_Rect bars[4] = {{0, 0, w, to.y},
                            {0, to.y + to.h, w, h - to.y - to.h},
                            {0, to.y, to.x, to.h},
                            {to.x + to.w, to.y, w - to.x - to.w, to.h}};
  for (SDL_Rect bar : bars) {
    bar.h = std::min(bar.h, untilRow - bar.y);
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(window, &bar, black);
  }
}

// The back buffer scaled into the window's pixels on the CPU, and only the picture sent to the
// display: the black bars are drawn and sent again only when the window has changed.
void ScaleSurfaceIntoWindow(const WindowState& w, PresentState& s) {
  // The frame's drawing ends here: the renderer's queued drawing lands in the screen surface.
  // (It has no window of its own to present to.)
  SDL_RenderPresent(w.Renderer);
  SDL_Surface* window = SDL_GetWindowSurface(w.Window);
  if (!window) return;
  const SDL_Rect to = ScreenPlacement(window->w, window->h, w.Shape.Sharp != 0);
  if (window != s.WindowPixels) {
    s.WindowPixels = window;
    s.WindowBandsSent = 0;
  }
  // New pixels of the window (after a resize or a switch to fullscreen) are slow to touch the
  // first time, for the game and then for the display, page by page: some 50 ms in all for
  // 1920 x 1080 under Xvfb here. They are drawn and sent a band more a frame, from the top, so
  // that no frame of a play waits for all of them.
  constexpr int Bands = 8;
  const bool banded = s.WindowBandsSent < Bands;
  if (banded) ++s.WindowBandsSent;
  const int untilRow = banded ? window->h * s.WindowBandsSent / Bands : window->h;
  if (s.RepaintWindow || banded) FillBars(window, to, untilRow);
  if (window->format->format != w.ScreenSurface->format->format) {
    SDL_Rect into = to;
    SDL_BlitScaled(w.ScreenSurface, nullptr, window, &into);
  } else if (w.Shape.Sharp) {
    ScaleSharp(w.ScreenSurface, window, to, untilRow);
  } else {
    ScaleSmooth(w.ScreenSurface, window, to, untilRow);
  }
  if (banded) {
    const SDL_Rect band{0, 0, window->w, untilRow};
    SDL_UpdateWindowSurfaceRects(w.Window, &band, 1);
  } else if (s.RepaintWindow) {
    SDL_UpdateWindowSurface(w.Window);
  } else {
    SDL_UpdateWindowSurfaceRects(w.Window, &to, 1);
  }
  // Bars are drawn once a window, and again when it may have lost them.
  s.RepaintWindow = false;
}

// The back buffer scaled into the window: one copy, and black bars where it doesn't reach.
void ScaleScreenIntoWindow(const WindowState& w) {
  // The window's size in real pixels (a high-density display has more than its screen units);
  // asked with the window as the target, as the software renderer answers for the target.
  SDL_SetRenderTarget(w.Renderer, nullptr);
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(w.Renderer, &width, &height);
  const SDL_Rect to = ScreenPlacement(width, height, w.Shape.Sharp != 0);
  // Black bars: the picture covers the rest.
  SDL_SetRenderDrawColor(w.Renderer, 0, 0, 0, 255);
  SDL_RenderClear(w.Renderer);
  SDL_SetTextureScaleMode(w.Screen, w.Shape.Sharp ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_RenderCopy(w.Renderer, w.Screen, nullptr, &to);
  SDL_RenderPresent(w.Renderer);
  SDL_SetRenderTarget(w.Renderer, w.Screen);
}

}  // namespace

void InitPresent() {
  PresentState& s = State();
  s.Up = true;
  s.RepaintWindow = true;
  s.WindowPixels = nullptr;
}

void EndPresent() {
  PresentState& s = State();
  s.Up = false;
  s.WindowPixels = nullptr;
}

void RepaintWindow() { State().RepaintWindow = true; }

void WindowResized() {
  PresentState& s = State();
  s.RepaintWindow = true;
  s.WindowBandsSent = 0;
}

SDL_Rect ScreenPlacement(int outputWidth, int outputHeight, bool sharp) {
  const int w = std::max(outputWidth, 1);
  const int h = std::max(outputHeight, 1);
  SDL_Rect to{0, 0, w, h};
  const int multiple = std::min(w / ScreenWidth, h / ScreenHeight);
  if (sharp && multiple >= 1) {
    to.w = ScreenWidth * multiple;
    to.h = ScreenHeight * multiple;
  } else if (static_cast<long long>(w) * ScreenHeight > static_cast<long long>(h) * ScreenWidth) {
    to.w = static_cast<int>((static_cast<long long>(h) * ScreenWidth + ScreenHeight / 2) / ScreenHeight);
  } else {
    to.h = static_cast<int>((static_cast<long long>(w) * ScreenHeight + ScreenWidth / 2) / ScreenWidth);
  }
  to.w = std::max(to.w, 1);
  to.h = std::max(to.h, 1);
  to.x = (w - to.w) / 2;
  to.y = (h - to.h) / 2;
  return to;
}

int SelectBackBuffer(int screen) { return State().Up && screen == BackBufferScreen ? 0 : -1; }

int ClearBackBuffer() {
  if (!State().Up) return -1;
  SDL_Renderer* renderer = SdlWindow().Renderer;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  return SDL_RenderClear(renderer) == 0 ? 0 : -1;
}

int PresentFrame() {
  if (!State().Up || WindowClosed()) return -1;
  const WindowState& w = SdlWindow();
  if (w.ScreenSurface) {
    ScaleSurfaceIntoWindow(w, State());
  } else if (w.Screen) {
    ScaleScreenIntoWindow(w);
  } else {
    SDL_RenderPresent(w.Renderer);
  }
  return 0;
}

unsigned MakeColor(int r, int g, int b) {
  return (static_cast<unsigned>(r & 255) << 16) | (static_cast<unsigned>(g & 255) << 8) |
         static_cast<unsigned>(b & 255);
}

int SetBrightness(int r, int g, int b) {
  int* br = State().Brightness;
  br[0] = SDL_clamp(r, 0, 255);
  br[1] = SDL_clamp(g, 0, 255);
  br[2] = SDL_clamp(b, 0, 255);
  return 0;
}

SDL_Color ScaledColour(unsigned colour) {
  const int* br = State().Brightness;
  return SDL_Color{static_cast<Uint8>(((colour >> 16) & 255) * br[0] / 255),
                   static_cast<Uint8>(((colour >> 8) & 255) * br[1] / 255),
                   static_cast<Uint8>((colour & 255) * br[2] / 255), 255};
}
