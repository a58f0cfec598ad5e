// The SDL platform's window, events, keyboard, clock, sleep, message box and background loader.
// Needs SDL2; pictures, text and sound live in the files beside this one.
#include "platform/sdl/sdl_platform.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/sdl/directinput_keys.h"
#include "platform/sdl/screen_scaler.h"

namespace {

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;
constexpr int LoaderThreads = 2;
// The smallest window the player can make: a quarter of the screen.
constexpr int MinWindowWidth = ScreenWidth / 2;
constexpr int MinWindowHeight = ScreenHeight / 2;

// A window size that fits the desktop the window opens on.
void ClampToDesktop(WindowShape& shape) {
  SDL_Rect desktop{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0)
    SDL_GetDisplayBounds(0, &desktop);
  const int maxWidth = desktop.w > 0 ? desktop.w : ScreenWidth;
  const int maxHeight = desktop.h > 0 ? desktop.h : ScreenHeight;
  shape.width = std::max(1, std::min(std::max(shape.width, MinWindowWidth), maxWidth));
  shape.height = std::max(1, std::min(std::max(shape.height, MinWindowHeight), maxHeight));
}

bool Inactive(const SdlPlatform& s) {
  return s.minimised || (s.everFocused && !s.focused);
}

void Activate(SdlPlatform& s) {
  s.minimised = false;
  s.focused = true;
}

// F11 and Alt+Enter: the window or borderless fullscreen, the pointer hidden in fullscreen.
void SetFullscreen(SdlPlatform& s, bool on) {
  if (SDL_SetWindowFullscreen(s.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    SDL_Log("SDL_SetWindowFullscreen: %s", SDL_GetError());
    return;
  }
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

bool IsFullscreenKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  return code == SDL_SCANCODE_F11 ||
         ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
}

// The shape the window has now: its modes from SDL, and its size whenever it is a plain window.
void UpdateShape(SdlPlatform& s) {
  const Uint32 flags = SDL_GetWindowFlags(s.window);
  WindowShape now = s.shape;
  now.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  now.maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  if (!now.fullscreen && !now.maximised && !(flags & SDL_WINDOW_MINIMIZED))
    SDL_GetWindowSize(s.window, &now.width, &now.height);
  if (now.width != s.shape.width || now.height != s.shape.height ||
      now.maximised != s.shape.maximised || now.fullscreen != s.shape.fullscreen) {
    s.shape = now;
    ++s.shapeChanges;
  }
}

void HandleEvent(SdlPlatform& s, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      s.closed = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: s.closed = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          s.everFocused = true;
          Activate(s);
          // The game takes no text: an input method that saw the keys first could swallow them.
          SDL_StopTextInput();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST: s.focused = false; break;
        // What the window showed may be gone: its bars are drawn again; a new size comes with
        // new pixels.
        case SDL_WINDOWEVENT_EXPOSED: s.repaintWindow = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          s.repaintWindow = true;
          s.windowBandsSent = 0;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: s.minimised = true; break;
        // Without a window manager a window shown again never gets the focus back: being
        // restored or shown counts as active. Nothing else does: a mouse moving over the window,
        // for one, while the keys go to another window.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: Activate(s); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The fullscreen keys act once per press, and the game never sees them.
      if (IsFullscreenKey(e.key)) {
        if (e.type == SDL_KEYDOWN && !e.key.repeat)
          SetFullscreen(s, !(SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN));
        if (e.type == SDL_KEYDOWN) break;
      }
      const int key = DirectInputKeyFromScancode(e.key.keysym.scancode);
      if (key == 0) break;
      if (e.type == SDL_KEYDOWN) {
        if (!s.keyDown[key]) s.keyTapped[key] = 1;  // a tap inside one frame still reads once
        s.keyDown[key] = 1;
      } else {
        s.keyDown[key] = 0;
      }
      break;
    }
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      HandlePadEvent(s, e);
      break;
    default:
      break;
  }
}

thread_local bool onLoaderThread = false;

void WorkerLoop() {
  onLoaderThread = true;
  SdlPlatform& s = Sdl();
  for (;;) {
    std::function<void()> work;
    std::function<bool()> step;
    {
      std::unique_lock lock(s.loadMutex);
      s.loadWake.wait(lock, [&] {
        return s.stopping ||
               (!s.loadersHeld && (!s.queuedWork.empty() || (!s.idleWork.empty() && !s.loadsPending)));
      });
      if (s.stopping) break;
      ++s.busyWorkers;
      if (!s.queuedWork.empty()) {
        work = std::move(s.queuedWork.front());
        s.queuedWork.pop_front();
      } else {
        step = std::move(s.idleWork.front());
        s.idleWork.pop_front();
      }
    }
    const bool again = work ? (work(), false) : !step();
    std::lock_guard lock(s.loadMutex);
    // Not done: the next step waits behind the other idle work, and behind every load.
    if (again) s.idleWork.push_back(std::move(step));
    if (--s.busyWorkers == 0) s.loadWake.notify_all();
  }
  EndLoaderThreadText();
}

// Whether the renderer is OpenGL drawn by Mesa's software rasterisers (no GPU: a virtual
// machine, Xvfb). There SDL's own software renderer, writing straight into the window, costs a
// fraction of the CPU time.
bool OnSoftwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned GlRenderer = 0x1F01;
  const char* name = getString ? reinterpret_cast<const char*>(getString(GlRenderer)) : nullptr;
  return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                  std::strstr(name, "Software") || std::strstr(name, "software"));
}

// Whether the machine has a graphics device that OpenGL could run on: a DRM device (/dev/dri)
// or NVIDIA's own driver's. Without one OpenGL can only be a software rasteriser, and merely
// starting Mesa's to find that out takes some 300 ms of the game's start-up.
bool HasGraphicsDevice() {
  if (access("/dev/nvidiactl", F_OK) == 0) return true;
  DIR* dri = opendir("/dev/dri");
  if (!dri) return false;
  bool found = false;
  while (const dirent* entry = readdir(dri))
    if (entry->d_name[0] != '.') found = true;
  closedir(dri);
  return found;
}

// A renderer for the window where it draws with a graphics card, or where SDL_RENDER_DRIVER names
// one other than "software"; nullptr where the drawing would be done on the CPU all the same.
SDL_Renderer* CreateWindowRenderer(SDL_Window* window, bool vsync) {
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (chosen && SDL_strcasecmp(chosen, "software") == 0) return nullptr;
  if (!chosen && !HasGraphicsDevice()) return nullptr;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  SDL_RendererInfo info{};
  if (renderer && !chosen &&
      (OnSoftwareOpenGl(renderer) || (SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
                                      std::strcmp(info.name, "software") == 0))) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
  }
  return renderer;
}

// The game draws into a texture, which the window's renderer scales into the window.
bool StartTextureScreen(SdlPlatform& s) {
  s.screen = SDL_CreateTexture(s.renderer, SDL_GetWindowPixelFormat(s.window), SDL_TEXTUREACCESS_TARGET,
                               ScreenWidth, ScreenHeight);
  if (s.screen && SDL_SetRenderTarget(s.renderer, s.screen) == 0) return true;
  if (s.screen) SDL_DestroyTexture(s.screen);
  s.screen = nullptr;
  return false;
}

// The game draws with SDL's software renderer into a surface of its own, which PresentFrame
// scales into the window's pixels itself: SDL's filtered scaling makes and clears two
// window-sized surfaces every frame.
bool StartSurfaceScreen(SdlPlatform& s) {
  // The window's pixels in memory shared with the X server, not a texture of a renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const SDL_Surface* window = SDL_GetWindowSurface(s.window);
  if (!window) return false;
  const Uint32 format = window->format->BytesPerPixel == 4
                            ? window->format->format
                            : static_cast<Uint32>(SDL_PIXELFORMAT_RGB888);
  s.screenSurface = SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, format);
  if (s.screenSurface) s.renderer = SDL_CreateSoftwareRenderer(s.screenSurface);
  if (s.renderer) return true;
  if (s.screenSurface) SDL_FreeSurface(s.screenSurface);
  s.screenSurface = nullptr;
  s.windowPixels = nullptr;
  return false;
}

long long SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void DrainEvents(SdlPlatform& s) {
  // SDL_PollEvent fetches what the system has once, then hands out the events up to that point
  // and says when it is through them. A frame takes at most EventsPerFrame of them, so that a
  // device flooding events can't hold it up: the rest wait for the next frames.
  constexpr int EventsPerFrame = 4096;
  SDL_Event e;
  bool windowEvents = false;
  bool caughtUp = false;
  for (int handled = 0; handled < EventsPerFrame; ++handled) {
    caughtUp = !SDL_PollEvent(&e);
    if (caughtUp) break;
    HandleEvent(s, e);
    windowEvents |= e.type == SDL_WINDOWEVENT || e.type == SDL_KEYDOWN;
  }
  if (windowEvents) UpdateShape(s);
  if (caughtUp) SyncPads(s);
}

bool OnLoaderThread() { return onLoaderThread; }

SdlPlatform& Sdl() {
  // Never destroyed: a process may exit with the platform still up (see EndAtExit), and what it
  // holds then stays reachable to the end instead of being torn down under running threads.
  static SdlPlatform& state = *new SdlPlatform;
  return state;
}

int MakeHandle(HandleKind kind, size_t index) {
  return (static_cast<int>(kind) << 24) | static_cast<int>(index + 1);
}

int SlotIndex(HandleKind kind, int handle, size_t tableSize) {
  if (handle <= 0 || (handle >> 24) != static_cast<int>(kind)) return -1;
  const int index = (handle & 0xFFFFFF) - 1;
  return index >= 0 && static_cast<size_t>(index) < tableSize ? index : -1;
}

SDL_RWops* OpenRegularFileStream(const char* path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
  if (!rw) fclose(file);
  return rw;
}

void SubmitLoad(std::function<void()> work, std::function<void()> finish) {
  SdlPlatform& s = Sdl();
  if (!s.async || s.workers.empty()) {
    work();
    finish();
    return;
  }
  ++s.pendingLoads;
  std::lock_guard lock(s.loadMutex);
  s.loadsPending = true;
  s.queuedWork.push_back([work = std::move(work), finish = std::move(finish)]() mutable {
    work();
    SdlPlatform& state = Sdl();
    std::lock_guard done(state.loadMutex);
    state.finishedLoads.push_back({std::move(finish), false});
  });
  s.loadWake.notify_one();
}

void SubmitIdleLoad(std::function<bool()> step, std::function<void()> finish) {
  SdlPlatform& s = Sdl();
  if (!s.async || s.workers.empty()) {
    while (!step()) {
    }
    finish();
    return;
  }
  ++s.pendingIdleLoads;
  std::lock_guard lock(s.loadMutex);
  s.idleWork.push_back([step = std::move(step), finish = std::move(finish)]() mutable {
    if (!step()) return false;
    SdlPlatform& state = Sdl();
    std::lock_guard done(state.loadMutex);
    state.finishedLoads.push_back({std::move(finish), true});
    return true;
  });
  s.loadWake.notify_one();
}

void FinishLoads() {
  SdlPlatform& s = Sdl();
  for (;;) {
    SdlPlatform::FinishedLoad done;
    {
      std::lock_guard lock(s.loadMutex);
      if (s.finishedLoads.empty()) return;
      done = std::move(s.finishedLoads.front());
      s.finishedLoads.pop_front();
    }
    done.finish();
    if (done.idle) {
      --s.pendingIdleLoads;
    } else if (--s.pendingLoads == 0) {
      std::lock_guard lock(s.loadMutex);
      s.loadsPending = false;
      s.loadWake.notify_all();
    }
  }
}

namespace {

// Stops the loader threads; loads they have finished wait in finishedLoads.
void JoinLoaders() {
  SdlPlatform& s = Sdl();
  {
    std::lock_guard lock(s.loadMutex);
    s.stopping = true;
    s.queuedWork.clear();  // never started: their slots stay Loading and are freed as such
    s.idleWork.clear();
  }
  s.loadWake.notify_all();
  for (std::thread& t : s.workers) t.join();
  s.workers.clear();
}

// The end of a process that exits with the platform still up: the game itself when the chart
// folder can't be listed, or Xlib when the display has gone (a logout, a crashed X server). The
// loader threads and the sound stop; the window and all that was drawn go with the process, as
// asking a display that has gone to close a window would wait for an answer for ever.
void EndAtExit() {
  SdlPlatform& s = Sdl();
  if (!s.initialised) return;
  JoinLoaders();
  EndSound();
  s.initialised = false;
}

}  // namespace

void StopLoaders() {
  JoinLoaders();
  FinishLoads();
  Sdl().pendingLoads = 0;
  Sdl().pendingIdleLoads = 0;
  Sdl().loadsPending = false;
}

int ChangeWindowMode(int) { return 0; }

int SetWindowTitle(const char* text) {
  SdlPlatform& s = Sdl();
  s.caption = text ? text : "";
  if (s.window) SDL_SetWindowTitle(s.window, Cp932ToUtf8(s.caption).c_str());
  return 0;
}

int SetWaitForRetrace(int wait) {
  Sdl().waitForRetrace = wait != 0;
  return 0;
}

int PlatformInit() {
  SdlPlatform& s = Sdl();
  if (s.initialised) return 0;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    SDL_Log("SDL_Init: %s", SDL_GetError());
    return -1;
  }
  // Shown only once its renderer exists: an OpenGL renderer makes SDL replace the window, which
  // would otherwise flash on the screen and vanish before the real one appears.
  ClampToDesktop(s.shape);
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.shape.maximised) flags |= SDL_WINDOW_MAXIMIZED;
  if (s.shape.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  s.window = SDL_CreateWindow(Cp932ToUtf8(s.caption).c_str(), SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, s.shape.width, s.shape.height, flags);
  if (!s.window) {
    SDL_Log("SDL_CreateWindow: %s", SDL_GetError());
    SDL_Quit();
    return -1;
  }
  s.renderer = CreateWindowRenderer(s.window, s.waitForRetrace);
  if (s.renderer ? !StartTextureScreen(s) : !StartSurfaceScreen(s)) {
    // The last resort: whatever renderer SDL has, drawing into the window, scaled by SDL.
    if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) {
      SDL_Log("SDL_CreateRenderer: %s", SDL_GetError());
      SDL_DestroyWindow(s.window);
      s.window = nullptr;
      SDL_Quit();
      return -1;
    }
    SDL_RenderSetLogicalSize(s.renderer, ScreenWidth, ScreenHeight);
  }
  s.repaintWindow = true;
  SDL_SetWindowMinimumSize(s.window, MinWindowWidth, MinWindowHeight);
  SDL_ShowWindow(s.window);
  SDL_ShowCursor(s.shape.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  s.shapeChanges = 0;
  // SDL starts with text input on; the game takes no text (see FOCUS_GAINED).
  SDL_StopTextInput();
  static const bool endsAtExit = std::atexit(EndAtExit) == 0;
  (void)endsAtExit;
  s.initialised = true;
  s.closed = false;
  // A new start has no key down, whatever was down at the last end.
  std::memset(s.keyDown, 0, sizeof s.keyDown);
  std::memset(s.keyTapped, 0, sizeof s.keyTapped);
  InitImages();
  InitText();
  InitSound();
  InitPads();
  return 0;
}

int SelectBackBuffer(int) { return Sdl().initialised ? 0 : -1; }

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

int SetWindowShape(const WindowShape& shape) {
  SdlPlatform& s = Sdl();
  const WindowShape before = s.shape;
  s.shape = shape;
  if (!s.initialised) return 0;
  s.repaintWindow = true;
  ClampToDesktop(s.shape);
  if (s.shape.width != before.width || s.shape.height != before.height)
    SDL_SetWindowSize(s.window, s.shape.width, s.shape.height);
  if (s.shape.fullscreen != before.fullscreen) SetFullscreen(s, s.shape.fullscreen);
  if (s.shape.maximised != before.maximised) {
    if (s.shape.maximised) SDL_MaximizeWindow(s.window);
    else SDL_RestoreWindow(s.window);
  }
  return 0;
}

int GetWindowShape(WindowShape& shape) {
  const SdlPlatform& s = Sdl();
  shape = s.shape;
  return s.shapeChanges;
}

int SetAsyncLoading(int on) {
  SdlPlatform& s = Sdl();
  s.async = on != 0;
  if (s.async && s.initialised && s.workers.empty()) {
    s.stopping = false;
    for (int i = 0; i < LoaderThreads; ++i) s.workers.emplace_back(WorkerLoop);
  }
  return 0;
}

int PendingLoadCount() {
  FinishLoads();
  return Sdl().pendingLoads;
}

int PumpMessages() {
  SdlPlatform& s = Sdl();
  if (!s.initialised) return -1;
  DrainEvents(s);
  FinishLoads();
  // While the window is minimised or has lost the focus, the game stands still, and its clock
  // and its song with it: afterwards everything goes on where it stood, as if no time had passed.
  if (!s.closed && Inactive(s)) {
    const long long from = SteadyMilliseconds();
    PauseSound();
    while (!s.closed && Inactive(s)) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 100)) HandleEvent(s, e);
      FinishLoads();
    }
    ResumeSound();
    UpdateShape(s);
    s.stoodStillMs += SteadyMilliseconds() - from;
  }
  return s.closed ? -1 : 0;
}

int ClearBackBuffer() {
  SdlPlatform& s = Sdl();
  if (!s.initialised) return -1;
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  return SDL_RenderClear(s.renderer) == 0 ? 0 : -1;
}

namespace {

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
void ScaleSurfaceIntoWindow(SdlPlatform& s) {
  // The frame's drawing ends here: the renderer's queued drawing lands in the screen surface.
  // (It has no window of its own to present to.)
  SDL_RenderPresent(s.renderer);
  SDL_Surface* window = SDL_GetWindowSurface(s.window);
  if (!window) return;
  const SDL_Rect to = ScreenPlacement(window->w, window->h, s.shape.sharp != 0);
  if (window != s.windowPixels) {
    s.windowPixels = window;
    s.windowBandsSent = 0;
  }
  // New pixels of the window (after a resize or a switch to fullscreen) are slow to touch the
  // first time, for the game and then for the display, page by page: some 50 ms in all for
  // 1920 x 1080 under Xvfb here. They are drawn and sent a band more a frame, from the top, so
  // that no frame of a play waits for all of them.
  constexpr int Bands = 8;
  const bool banded = s.windowBandsSent < Bands;
  if (banded) ++s.windowBandsSent;
  const int untilRow = banded ? window->h * s.windowBandsSent / Bands : window->h;
  if (s.repaintWindow || banded) FillBars(window, to, untilRow);
  if (window->format->format != s.screenSurface->format->format) {
    SDL_Rect into = to;
    SDL_BlitScaled(s.screenSurface, nullptr, window, &into);
  } else if (s.shape.sharp) {
    ScaleSharp(s.screenSurface, window, to, untilRow);
  } else {
    ScaleSmooth(s.screenSurface, window, to, untilRow);
  }
  if (banded) {
    const SDL_Rect band{0, 0, window->w, untilRow};
    SDL_UpdateWindowSurfaceRects(s.window, &band, 1);
  } else if (s.repaintWindow) {
    SDL_UpdateWindowSurface(s.window);
  } else {
    SDL_UpdateWindowSurfaceRects(s.window, &to, 1);
  }
  // Bars are drawn once a window, and again when it may have lost them.
  s.repaintWindow = false;
}

// The back buffer scaled into the window: one copy, and black bars where it doesn't reach.
void ScaleScreenIntoWindow(SdlPlatform& s) {
  // The window's size in real pixels (a high-density display has more than its screen units);
  // asked with the window as the target, as the software renderer answers for the target.
  SDL_SetRenderTarget(s.renderer, nullptr);
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(s.renderer, &w, &h);
  const SDL_Rect to = ScreenPlacement(w, h, s.shape.sharp != 0);
  // Black bars: the picture covers the rest.
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  SDL_SetTextureScaleMode(s.screen, s.shape.sharp ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_RenderCopy(s.renderer, s.screen, nullptr, &to);
  SDL_RenderPresent(s.renderer);
  SDL_SetRenderTarget(s.renderer, s.screen);
}

}  // namespace

int PresentFrame() {
  SdlPlatform& s = Sdl();
  if (!s.initialised || s.closed) return -1;
  if (s.screenSurface) {
    ScaleSurfaceIntoWindow(s);
  } else if (s.screen) {
    ScaleScreenIntoWindow(s);
  } else {
    SDL_RenderPresent(s.renderer);
  }
  return 0;
}

int ReadKeyboard(unsigned char keys[256]) {
  SdlPlatform& s = Sdl();
  if (!s.initialised) return -1;
  DrainEvents(s);
  for (int k = 0; k < 256; ++k) keys[k] = (s.keyDown[k] | s.keyTapped[k]) ? 1 : 0;
  std::memset(s.keyTapped, 0, sizeof s.keyTapped);
  AddButtonKeys(s, keys);
  return 0;
}

long long GameMilliseconds() { return SteadyMilliseconds() - Sdl().stoodStillMs; }

int NowMilliseconds() {
  if (!Sdl().initialised) return -1;
  return static_cast<int>(GameMilliseconds() & 0x7FFFFFFF);
}

unsigned MakeColor(int r, int g, int b) {
  return (static_cast<unsigned>(r & 255) << 16) | (static_cast<unsigned>(g & 255) << 8) |
         static_cast<unsigned>(b & 255);
}

int SetBrightness(int r, int g, int b) {
  int* br = Sdl().brightness;
  br[0] = SDL_clamp(r, 0, 255);
  br[1] = SDL_clamp(g, 0, 255);
  br[2] = SDL_clamp(b, 0, 255);
  return 0;
}

SDL_Color ScaledColour(unsigned colour) {
  const int* br = Sdl().brightness;
  return SDL_Color{static_cast<Uint8>(((colour >> 16) & 255) * br[0] / 255),
                   static_cast<Uint8>(((colour >> 8) & 255) * br[1] / 255),
                   static_cast<Uint8>((colour & 255) * br[2] / 255), 255};
}

int PlatformEnd() {
  SdlPlatform& s = Sdl();
  if (!s.initialised) return -1;
  StopLoaders();
  EndSound();
  EndPads();
  EndText();
  EndImages();
  if (s.screen) SDL_DestroyTexture(s.screen);
  s.screen = nullptr;
  SDL_DestroyRenderer(s.renderer);
  if (s.screenSurface) SDL_FreeSurface(s.screenSurface);
  s.screenSurface = nullptr;
  s.windowPixels = nullptr;
  SDL_DestroyWindow(s.window);
  s.renderer = nullptr;
  s.window = nullptr;
  s.initialised = false;
  SDL_Quit();
  return 0;
}

void ShowMessageBox(const char* text, const char* caption) {
  const std::string title = Cp932ToUtf8(caption ? caption : "");
  const std::string message = Cp932ToUtf8(text ? text : "");
  // SDL shows the box from a forked child, which has only the thread that forked: a lock another
  // thread held at that moment (an allocator's, a library's) would stay held in the child for
  // ever. So the loader threads finish what they are doing and wait while the box is up.
  SdlPlatform& s = Sdl();
  {
    std::unique_lock lock(s.loadMutex);
    s.loadersHeld = true;
    s.loadWake.wait(lock, [&] { return s.busyWorkers == 0; });
  }
  const int shown =
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), nullptr);
  {
    std::lock_guard lock(s.loadMutex);
    s.loadersHeld = false;
  }
  s.loadWake.notify_all();
  if (shown == 0) return;
  // No box could be shown (no display, or an X server without the fonts a box needs): the
  // message goes to standard error instead of being lost.
  std::fprintf(stderr, "%s%s%s\n", title.c_str(), title.empty() ? "" : ": ", message.c_str());
  std::fflush(stderr);
}

void SleepMilliseconds(int ms) {
  if (ms <= 0) return;
  // Like a system timer that ticks every millisecond: wake on the tick ms ticks from now, so a
  // wait worked out from the millisecond clock ends right at the start of its millisecond
  // instead of up to a millisecond after it.
  using namespace std::chrono;
  const auto tick = floor<milliseconds>(steady_clock::now().time_since_epoch());
  std::this_thread::sleep_until(steady_clock::time_point(tick + milliseconds(ms)));
}
