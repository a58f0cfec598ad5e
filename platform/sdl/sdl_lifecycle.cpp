// The SDL platform's start and end: SDL, then each part's start in order, from the window up to
// the pads; at the end each part's end in the reverse order, the loader threads first, before
// anything they use goes. No part asks this file anything: each knows from its own start and end
// whether it is up. Needs SDL2.
#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_font_faces.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_images.h"
#include "platform/sdl/sdl_loaders.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/sdl_sound_server.h"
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
  EndSoundServer();
  EndSound();
  initialised = false;
}

}  // namespace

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
  InitPresent();
  InitEvents();
  InitClock();
  InitLoaders(EndLoaderThreadFonts);
  static const bool endsAtExit = std::atexit(EndAtExit) == 0;
  (void)endsAtExit;
  initialised = true;
  InitImages();
  InitFontFaces();
  InitFonts();
  InitSound();
  InitSoundServer(SdlSound().AudioOpen);
  InitPads();
  return 0;
}

int PlatformEnd() {
  if (!initialised) return -1;
  EndLoaders();
  EndSoundServer();
  EndSound();
  EndPads();
  EndText();
  EndFonts();
  EndImages();
  EndClock();
  EndEvents();
  EndPresent();
  CloseWindow();
  initialised = false;
  SDL_Quit();
  return 0;
}
