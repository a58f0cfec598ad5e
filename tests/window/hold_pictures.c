/* Preloaded into the game (LD_PRELOAD) by run_window_tests.sh to keep the loader busy for as long
 * as a case needs: every PNG decode waits until the file named by KORUNDEL_HOLD_PICTURES exists
 * (at most 30 s, so that a broken case can't hang the game), then decodes as usual.
 *
 * Build: cc -O2 -shared -fPIC $(pkg-config --cflags sdl2) -o hold_pictures.so hold_pictures.c -ldl
 */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef SDL_Surface* (*LoadPngFn)(SDL_RWops*);

SDL_Surface* IMG_LoadPNG_RW(SDL_RWops* src) {
  static LoadPngFn real;
  if (!real) real = (LoadPngFn)dlsym(RTLD_NEXT, "IMG_LoadPNG_RW");
  const char* release = getenv("KORUNDEL_HOLD_PICTURES");
  if (release) {
    const struct timespec tick = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 3000 && access(release, F_OK) != 0; i++) nanosleep(&tick, NULL);
  }
  return real ? real(src) : NULL;
}
