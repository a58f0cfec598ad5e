// The SDL platform's start and end: SDL and the window first, then events, pictures, text, sound
// and pads; at the end the loader threads stop before anything they use goes. Needs SDL2.
#include "platform/sdl/sdl_lifecycle.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_images.h"
#include "platform/sdl/sdl_loaders.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/sdl_window.h"

namespace {

bool initialised = false;  // on the main thread only

// The end of a process that exits with the platform still up: the game itself when the chart
// folder can't be listed, or Xlib when the display has gone (a logout, a crashed X server). The
// loader threads and the sound stop; the window and all that was drawn go with the process, as
// asking a display that has gone to close a window would wait for an answer for ever.
void EndAtExit() {
  if (!initialised) return;
  JoinLoaders();
  EndSound();
  initialised = false;
}

}  // namespace

bool PlatformUp() { return initialised; }

int PlatformInit() {
  if (initialised) return 0;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    SDL_Log("SDL_Init: %s", SDL_GetError());
    return -1;
  }
  if (!OpenWindow()) {
    SDL_Quit();
    return -1;
  }
  StartEvents();
  static const bool endsAtExit = std::atexit(EndAtExit) == 0;
  (void)endsAtExit;
  initialised = true;
  InitImages();
  InitText();
  InitSound();
  InitPads();
  return 0;
}

int PlatformEnd() {
  if (!initialised) return -1;
  StopLoaders();
  EndSound();
  EndPads();
  EndText();
  EndImages();
  CloseWindow();
  initialised = false;
  SDL_Quit();
  return 0;
}
