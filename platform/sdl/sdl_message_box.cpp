// The SDL platform's message box: SDL's own, with the loader threads held while it is up, or the
// message on standard error where no box can be shown. Needs SDL2.
#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_loaders.h"
#include "platform/sdl/sdl_sound_server.h"

void ShowMessageBox(const char* text, const char* caption) {
  const std::string title = Cp932ToUtf8(caption ? caption : "");
  const std::string message = Cp932ToUtf8(text ? text : "");
  // SDL shows the box from a forked child, which has only the thread that forked: a lock another
  // thread held at that moment (an allocator's, a library's) would stay held in the child for
  // ever. So the loader threads finish what they are doing and wait while the box is up, and a
  // question to the sound server ends first.
  HoldLoaders();
  FinishSoundServerQuestion();
  const int shown =
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), nullptr);
  ReleaseLoaders();
  if (shown == 0) return;
  // No box could be shown (no display, or an X server without the fonts a box needs): the
  // message goes to standard error instead of being lost.
  std::fprintf(stderr, "%s%s%s\n", title.c_str(), title.empty() ? "" : ": ", message.c_str());
  std::fflush(stderr);
}
