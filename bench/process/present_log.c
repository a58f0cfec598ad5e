/* Preloaded into the game (LD_PRELOAD) by bench/process/run.sh: logs every frame the game
 * presents, without the game knowing.
 *
 *   KORUNDEL_PRESENT_LOG=FILE            every frame presented writes a line to FILE:
 *                                          "P <call ns> <return ns> <copies>"
 *                                        from the call of SDL_RenderPresent to the return of
 *                                        the window's update that follows it, if any
 *                                        on CLOCK_MONOTONIC; <copies> counts the SDL_RenderCopy
 *                                        calls of that frame (0 while the window is still black)
 *   KORUNDEL_PRESENT_MARKS=WxH           each "P" line also lists where the frame drew every
 *                                        picture of W x H pixels, as " x:y" fields after
 *                                        <copies> (the sound benchmark finds its notes so)
 *                                        and every move of the music (Mix_SetMusicPosition)
 *                                        writes "M <call ns>", and the device's opening
 *                                        (Mix_OpenAudio) "B <buffer frames asked>"
 *   KORUNDEL_EXIT_AFTER_FIRST_DRAW=1     after the first present that follows the game's first
 *                                        SDL_RenderCopy (the title picture) also writes
 *                                          "F <return ns> <VmHWM kB>"
 *                                        and ends the process at once with _exit(0)
 *   KORUNDEL_PRESENT_PLAYS=1             every start of the music (Mix_PlayMusic,
 *                                        Mix_FadeInMusicPos) writes "S <call ns>" (the
 *                                        library benchmark finds song select's preview so)
 *
 * Build: cc -O2 -shared -fPIC -o present_log.so present_log.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Only pointers pass through: SDL's own headers aren't needed. */
typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Texture SDL_Texture;
typedef struct SDL_Rect {
  int x, y, w, h;
} SDL_Rect;

typedef void (*PresentFn)(SDL_Renderer*);
typedef int (*CopyFn)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*);

static PresentFn real_present;
static CopyFn real_copy;
static int log_fd = -2; /* -2: not opened yet; -1: no log */
static int exit_after_first_draw = -1;
static long copies_this_frame;
static int drawn; /* the first SDL_RenderCopy has happened */
static int mark_w = -1, mark_h = -1; /* KORUNDEL_PRESENT_MARKS */
static int log_plays;                /* KORUNDEL_PRESENT_PLAYS */
static char marks[4096];             /* this frame's " x:y" fields */
static size_t marks_used;
static char pending_marks[sizeof marks];

static long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void write_all(int fd, const char* text, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= (size_t)w;
  }
}

static void open_log(void) {
  const char* path = getenv("KORUNDEL_PRESENT_LOG");
  log_fd = path && *path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  const char* exit_flag = getenv("KORUNDEL_EXIT_AFTER_FIRST_DRAW");
  exit_after_first_draw = exit_flag && strcmp(exit_flag, "1") == 0;
  const char* size = getenv("KORUNDEL_PRESENT_MARKS");
  if (!size || sscanf(size, "%dx%d", &mark_w, &mark_h) != 2) mark_w = mark_h = -1;
  const char* plays = getenv("KORUNDEL_PRESENT_PLAYS");
  log_plays = plays && strcmp(plays, "1") == 0;
}

/* Peak resident set size in kB, from /proc/self/status; -1 when it can't be read. */
static long peak_resident_kb(void) {
  char buffer[8192];
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return -1;
  buffer[n] = '\0';
  const char* line = strstr(buffer, "VmHWM:");
  return line ? strtol(line + 6, NULL, 10) : -1;
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src,
                   const SDL_Rect* dst) {
  if (!real_copy) real_copy = (CopyFn)dlsym(RTLD_NEXT, "SDL_RenderCopy");
  drawn = 1;
  ++copies_this_frame;
  if (dst && dst->w == mark_w && dst->h == mark_h && marks_used + 32 < sizeof marks)
    marks_used += (size_t)snprintf(marks + marks_used, sizeof marks - marks_used, " %d:%d", dst->x, dst->y);
  return real_copy ? real_copy(renderer, texture, src, dst) : -1;
}

static void log_frame(long long called, long long returned, long copies, const char* marked) {
  if (log_fd < 0) return;
  char line[96 + sizeof marks];
  int n = snprintf(line, sizeof line, "P %lld %lld %ld%s\n", called, returned, copies, marked);
  write_all(log_fd, line, (size_t)n);
  if (exit_after_first_draw && drawn) {
    n = snprintf(line, sizeof line, "F %lld %ld\n", returned, peak_resident_kb());
    write_all(log_fd, line, (size_t)n);
    _exit(0);
  }
}

/* Drawing without a graphics card, the game presents its renderer's drawing (SDL_RenderPresent)
 * and then scales it into the window and sends that (SDL_UpdateWindowSurface[Rects]): the frame
 * is on the screen once the latter returns. Once the game has been seen to do that, a present's
 * line waits for it. */
static int updates_window;
static int frame_pending;
static long long pending_called;
static long pending_copies;

void SDL_RenderPresent(SDL_Renderer* renderer) {
  if (!real_present) real_present = (PresentFn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (log_fd == -2) open_log();
  const long long called = now_ns();
  if (real_present) real_present(renderer);
  const long long returned = now_ns();
  const long copies = copies_this_frame;
  copies_this_frame = 0;
  marks[marks_used] = '\0';
  marks_used = 0;
  if (updates_window) {
    frame_pending = 1;
    pending_called = called;
    pending_copies = copies;
    memcpy(pending_marks, marks, sizeof marks);
    return;
  }
  log_frame(called, returned, copies, marks);
}

static void window_updated(void) {
  updates_window = 1;
  if (!frame_pending) return;
  frame_pending = 0;
  log_frame(pending_called, now_ns(), pending_copies, pending_marks);
}

typedef struct SDL_Window SDL_Window;
typedef int (*UpdateFn)(SDL_Window*);
typedef int (*UpdateRectsFn)(SDL_Window*, const SDL_Rect*, int);

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static UpdateFn real;
  if (!real) real = (UpdateFn)dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  const int result = real ? real(window) : -1;
  window_updated();
  return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static UpdateRectsFn real;
  if (!real) real = (UpdateRectsFn)dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  const int result = real ? real(window, rects, count) : -1;
  window_updated();
  return result;
}

/* The buffer the game asks of the device, which the sound benchmark reports. */
typedef int (*OpenAudioFn)(int, unsigned short, int, int);

int Mix_OpenAudio(int frequency, unsigned short format, int channels, int chunksize) {
  static OpenAudioFn real;
  if (!real) real = (OpenAudioFn)dlsym(RTLD_NEXT, "Mix_OpenAudio");
  if (log_fd == -2) open_log();
  if (log_fd >= 0 && mark_w >= 0) {
    char line[32];
    const int n = snprintf(line, sizeof line, "B %d\n", chunksize);
    write_all(log_fd, line, (size_t)n);
  }
  return real ? real(frequency, format, channels, chunksize) : -1;
}

/* A move of the music, which the sound benchmark tells apart from a stream run dry. */
typedef int (*MoveFn)(double);

int Mix_SetMusicPosition(double position) {
  static MoveFn real;
  if (!real) real = (MoveFn)dlsym(RTLD_NEXT, "Mix_SetMusicPosition");
  if (log_fd == -2) open_log();
  if (log_fd >= 0 && mark_w >= 0) {
    char line[48];
    const int n = snprintf(line, sizeof line, "M %lld\n", now_ns());
    write_all(log_fd, line, (size_t)n);
  }
  return real ? real(position) : -1;
}

/* A start of the music: song select's preview, a play's song. */
typedef struct Mix_Music Mix_Music;
typedef int (*PlayMusicFn)(Mix_Music*, int);
typedef int (*FadeInMusicPosFn)(Mix_Music*, int, int, double);

/* SDL_mixer's own Mix_PlayMusic calls Mix_FadeInMusicPos, which comes here too: only the outer
 * call of the two is logged. */
static int in_play;

static void log_play(void) {
  if (log_fd == -2) open_log();
  if (log_fd < 0 || !log_plays || in_play) return;
  char line[48];
  const int n = snprintf(line, sizeof line, "S %lld\n", now_ns());
  write_all(log_fd, line, (size_t)n);
}

int Mix_PlayMusic(Mix_Music* music, int loops) {
  static PlayMusicFn real;
  if (!real) real = (PlayMusicFn)dlsym(RTLD_NEXT, "Mix_PlayMusic");
  log_play();
  ++in_play;
  const int result = real ? real(music, loops) : -1;
  --in_play;
  return result;
}

int Mix_FadeInMusicPos(Mix_Music* music, int loops, int ms, double position) {
  static FadeInMusicPosFn real;
  if (!real) real = (FadeInMusicPosFn)dlsym(RTLD_NEXT, "Mix_FadeInMusicPos");
  log_play();
  ++in_play;
  const int result = real ? real(music, loops, ms, position) : -1;
  --in_play;
  return result;
}
