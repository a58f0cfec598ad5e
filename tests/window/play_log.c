/* Preloaded into the game (LD_PRELOAD) by run_play_tests.sh: tells a driver, while the game runs,
 * which frame it is in, in which frame it took each key and which texts it drew where, and lets
 * the driver hold the game for a moment between two frames so that a key lands in the frame
 * meant for it even when the game is catching up on frames.
 *
 * Frame n is the one the n-th SDL_RenderPresent shows; its keys are read right after present
 * n - 1. Times are CLOCK_MONOTONIC nanoseconds.
 *
 *   KORUNDEL_FRAME_LOG=FILE   one line per present, and per window, key or mouse event the game
 *                             takes from SDL's queue (in the frame that takes it):
 *                               "P <n> <ns> <copies>"    present n returned (copies: pictures
 *                                                        and texts drawn, 0 while loading)
 *                               "K <n> <ns> down|up <scancode>"
 *                               "W <n> <ns> <SDL_WindowEventID>"
 *                               "M <n> <ns>"             the mouse moved over the window
 *                               "G <n> <ns waited>"      the game was held after present n
 *                               "G <n> timeout"          held in vain for 2 s: held no more
 *   KORUNDEL_TEXT_LOG=FILE    "T <n> <x> <y> <text>" when a text is drawn at (x, y) and the text
 *                             last drawn there was another one (or none)
 *   KORUNDEL_FRAME_GATE=FILE  8 bytes, a frame number G (64-bit, this machine's byte order) that
 *                             the driver moves on: after presenting a frame n >= G the game
 *                             waits, before reading the keys of frame n + 1, until G is past n
 *
 * Build: cc -O2 -shared -fPIC $(pkg-config --cflags sdl2) -o play_log.so play_log.c -ldl
 */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

typedef struct TTF_Font TTF_Font;

typedef void (*PresentFn)(SDL_Renderer*);
typedef int (*CopyFn)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*);
typedef int (*PollFn)(SDL_Event*);
typedef int (*WaitFn)(SDL_Event*, int);
typedef SDL_Surface* (*RenderTextFn)(TTF_Font*, const char*, SDL_Color);
typedef SDL_Texture* (*TextureFn)(SDL_Renderer*, SDL_Surface*);
typedef void (*DestroyFn)(SDL_Texture*);

static int frame_fd = -2; /* -2: not opened yet; -1: no log */
static int text_fd = -2;
static long presents;      /* presents so far: the game is in frame presents + 1 */
static int gate_state;     /* 0: not opened yet; 1: in use; -1: none, or given up */
static const long long* gate;
static long copies_this_frame;

/* The texts the game turned into textures, and which text was last drawn at each position. */
enum { MaxTexts = 2048, MaxPlaces = 256, MaxText = 200 };
static struct { SDL_Texture* texture; char text[MaxText]; } texts[MaxTexts];
static struct { int x, y; SDL_Texture* texture; } places[MaxPlaces];
static int place_count;
static int text_end; /* texts[] past this index were never used */
static SDL_Surface* text_surface; /* the surface of the text rendered last, until made a texture */
static char text_of_surface[MaxText];

static long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int open_log(const char* variable) {
  const char* path = getenv(variable);
  return path && *path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644) : -1;
}

static void write_line(int* fd, const char* variable, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
static void write_line(int* fd, const char* variable, const char* format, ...) {
  if (*fd == -2) *fd = open_log(variable);
  if (*fd < 0) return;
  char line[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  if (n >= (int)sizeof line) n = sizeof line - 1;
  /* One write a line, so a reader following the file never sees half of one. */
  if (write(*fd, line, (size_t)n) < 0) return;
}

static void *next(const char* name) { return dlsym(RTLD_NEXT, name); }

static void open_gate(void) {
  gate_state = -1;
  const char* path = getenv("KORUNDEL_FRAME_GATE");
  if (!path || !*path) return;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  void* map = mmap(NULL, sizeof *gate, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return;
  gate = map;
  gate_state = 1;
}

/* Holds the game after present n while the gate is at or before n; never for more than 2 s. */
static void wait_at_gate(long n) {
  if (gate_state == 0) open_gate();
  if (gate_state != 1 || n < __atomic_load_n(gate, __ATOMIC_ACQUIRE)) return;
  const long long from = now_ns();
  const struct timespec nap = {0, 50000};
  while (n >= __atomic_load_n(gate, __ATOMIC_ACQUIRE)) {
    if (now_ns() - from > 2000000000LL) {
      write_line(&frame_fd, "KORUNDEL_FRAME_LOG", "G %ld timeout\n", n);
      gate_state = -1;
      return;
    }
    nanosleep(&nap, NULL);
  }
  write_line(&frame_fd, "KORUNDEL_FRAME_LOG", "G %ld %lld\n", n, now_ns() - from);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static PresentFn real;
  if (!real) real = (PresentFn)next("SDL_RenderPresent");
  if (real) real(renderer);
  ++presents;
  write_line(&frame_fd, "KORUNDEL_FRAME_LOG", "P %ld %lld %ld\n", presents, now_ns(), copies_this_frame);
  copies_this_frame = 0;
  wait_at_gate(presents);
}

static void log_event(const SDL_Event* e) {
  const long frame = presents + 1;
  switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e->key.repeat) break;
      write_line(&frame_fd, "KORUNDEL_FRAME_LOG", "K %ld %lld %s %d\n", frame, now_ns(),
                 e->type == SDL_KEYDOWN ? "down" : "up", (int)e->key.keysym.scancode);
      break;
    case SDL_WINDOWEVENT:
      write_line(&frame_fd, "KORUNDEL_FRAME_LOG", "W %ld %lld %d\n", frame, now_ns(), (int)e->window.event);
      break;
    case SDL_MOUSEMOTION:
      write_line(&frame_fd, "KORUNDEL_FRAME_LOG", "M %ld %lld\n", frame, now_ns());
      break;
    default:
      break;
  }
}

int SDL_PollEvent(SDL_Event* event) {
  static PollFn real;
  if (!real) real = (PollFn)next("SDL_PollEvent");
  const int got = real ? real(event) : 0;
  if (got && event) log_event(event);
  return got;
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
  static WaitFn real;
  if (!real) real = (WaitFn)next("SDL_WaitEventTimeout");
  const int got = real ? real(event, timeout) : 0;
  if (got && event) log_event(event);
  return got;
}

static SDL_Surface* remember_text(SDL_Surface* surface, const char* text) {
  text_surface = surface;
  snprintf(text_of_surface, sizeof text_of_surface, "%s", text ? text : "");
  /* A line a text: a line feed inside one would split it. */
  for (char* c = text_of_surface; *c; ++c)
    if (*c == '\n' || *c == '\r') *c = ' ';
  return surface;
}

SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color colour) {
  static RenderTextFn real;
  if (!real) real = (RenderTextFn)next("TTF_RenderUTF8_Blended");
  return remember_text(real ? real(font, text, colour) : NULL, text);
}

SDL_Surface* TTF_RenderUTF8_Solid(TTF_Font* font, const char* text, SDL_Color colour) {
  static RenderTextFn real;
  if (!real) real = (RenderTextFn)next("TTF_RenderUTF8_Solid");
  return remember_text(real ? real(font, text, colour) : NULL, text);
}

static int text_index(const SDL_Texture* texture) {
  for (int i = 0; i < text_end; ++i)
    if (texts[i].texture == texture) return i;
  return -1;
}

SDL_Texture* SDL_CreateTextureFromSurface(SDL_Renderer* renderer, SDL_Surface* surface) {
  static TextureFn real;
  if (!real) real = (TextureFn)next("SDL_CreateTextureFromSurface");
  SDL_Texture* texture = real ? real(renderer, surface) : NULL;
  if (texture && surface && surface == text_surface) {
    int i = text_index(NULL);
    if (i < 0 && text_end < MaxTexts) i = text_end++;
    if (i >= 0) {
      texts[i].texture = texture;
      memcpy(texts[i].text, text_of_surface, sizeof texts[i].text);
    }
    text_surface = NULL;
  }
  return texture;
}

void SDL_DestroyTexture(SDL_Texture* texture) {
  static DestroyFn real;
  if (!real) real = (DestroyFn)next("SDL_DestroyTexture");
  if (texture) {
    const int i = text_index(texture);
    if (i >= 0) texts[i].texture = NULL;
    /* A new texture may come at the same address: what was drawn with this one is forgotten. */
    for (int p = 0; p < place_count; ++p)
      if (places[p].texture == texture) places[p].texture = NULL;
  }
  if (real) real(texture);
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src,
                   const SDL_Rect* dst) {
  static CopyFn real;
  if (!real) real = (CopyFn)next("SDL_RenderCopy");
  ++copies_this_frame;
  const int i = texture && dst ? text_index(texture) : -1;
  if (i >= 0) {
    int p = 0;
    while (p < place_count && (places[p].x != dst->x || places[p].y != dst->y)) ++p;
    if (p == place_count && place_count < MaxPlaces) {
      places[p].x = dst->x;
      places[p].y = dst->y;
      places[p].texture = NULL;
      ++place_count;
    }
    if (p < MaxPlaces && places[p].texture != texture) {
      places[p].texture = texture;
      write_line(&text_fd, "KORUNDEL_TEXT_LOG", "T %ld %d %d %s\n", presents + 1, dst->x, dst->y,
                 texts[i].text);
    }
  }
  return real ? real(renderer, texture, src, dst) : -1;
}
