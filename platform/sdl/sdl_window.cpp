// The SDL platform's window and the choice of its renderer: a graphics card's where the machine
// has one, else SDL's software renderer drawing into a surface of the platform's own. Needs SDL2.
#include "platform/sdl/sdl_window.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/cp932.h"
#include "platform/sdl/sdl_lifecycle.h"
#include "platform/sdl/sdl_present.h"

namespace {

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

// The window or borderless fullscreen, the pointer hidden in fullscreen.
void SetFullscreen(WindowState& s, bool on) {
  if (SDL_SetWindowFullscreen(s.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    SDL_Log("SDL_SetWindowFullscreen: %s", SDL_GetError());
    return;
  }
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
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
bool StartTextureScreen(WindowState& s) {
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
bool StartSurfaceScreen(WindowState& s) {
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
  ForgetWindowPixels();
  return false;
}

}  // namespace

WindowState& SdlWindow() { return LastingState<WindowState>(); }

bool OpenWindow() {
  WindowState& s = SdlWindow();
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
    return false;
  }
  s.renderer = CreateWindowRenderer(s.window, s.waitForRetrace);
  if (s.renderer ? !StartTextureScreen(s) : !StartSurfaceScreen(s)) {
    // The last resort: whatever renderer SDL has, drawing into the window, scaled by SDL.
    if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) {
      SDL_Log("SDL_CreateRenderer: %s", SDL_GetError());
      SDL_DestroyWindow(s.window);
      s.window = nullptr;
      return false;
    }
    SDL_RenderSetLogicalSize(s.renderer, ScreenWidth, ScreenHeight);
  }
  RepaintWindow();
  SDL_SetWindowMinimumSize(s.window, MinWindowWidth, MinWindowHeight);
  SDL_ShowWindow(s.window);
  SDL_ShowCursor(s.shape.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  s.shapeChanges = 0;
  return true;
}

void CloseWindow() {
  WindowState& s = SdlWindow();
  if (s.screen) SDL_DestroyTexture(s.screen);
  s.screen = nullptr;
  SDL_DestroyRenderer(s.renderer);
  if (s.screenSurface) SDL_FreeSurface(s.screenSurface);
  s.screenSurface = nullptr;
  ForgetWindowPixels();
  SDL_DestroyWindow(s.window);
  s.renderer = nullptr;
  s.window = nullptr;
}

void ToggleFullscreen() {
  WindowState& s = SdlWindow();
  SetFullscreen(s, !(SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN));
}

void UpdateShape() {
  WindowState& s = SdlWindow();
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

int ChangeWindowMode(int windowed) {
  WindowShape shape = SdlWindow().shape;
  shape.fullscreen = windowed ? 0 : 1;
  return SetWindowShape(shape);
}

int SetWindowTitle(const char* caption) {
  WindowState& s = SdlWindow();
  s.caption = caption ? caption : "";
  if (s.window) SDL_SetWindowTitle(s.window, Cp932ToUtf8(s.caption).c_str());
  return 0;
}

int SetWaitForRetrace(int wait) {
  SdlWindow().waitForRetrace = wait != 0;
  return 0;
}

int SetWindowShape(const WindowShape& shape) {
  WindowState& s = SdlWindow();
  const WindowShape before = s.shape;
  s.shape = shape;
  if (!PlatformUp()) return 0;
  RepaintWindow();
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
  const WindowState& s = SdlWindow();
  shape = s.shape;
  return s.shapeChanges;
}
