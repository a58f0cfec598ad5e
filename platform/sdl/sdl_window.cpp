// The SDL platform's window and the choice of its renderer: a graphics card's where the machine
// has one, else SDL's software renderer drawing into a surface of the platform's own. Needs SDL2.
#include "platform/sdl/sdl_window.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/cp932.h"
#include "platform/sdl/sdl_lasting.h"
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
  shape.Width = std::max(1, std::min(std::max(shape.Width, MinWindowWidth), maxWidth));
  shape.Height = std::max(1, std::min(std::max(shape.Height, MinWindowHeight), maxHeight));
}

// The window or borderless fullscreen, the pointer hidden in fullscreen.
void SetFullscreen(WindowState& s, bool on) {
  if (SDL_SetWindowFullscreen(s.Window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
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
  s.Screen = SDL_CreateTexture(s.Renderer, SDL_GetWindowPixelFormat(s.Window), SDL_TEXTUREACCESS_TARGET,
                               ScreenWidth, ScreenHeight);
  if (s.Screen && SDL_SetRenderTarget(s.Renderer, s.Screen) == 0) return true;
  if (s.Screen) SDL_DestroyTexture(s.Screen);
  s.Screen = nullptr;
  return false;
}

// The game draws with SDL's software renderer into a surface of its own, which PresentFrame
// scales into the window's pixels itself: SDL's filtered scaling makes and clears two
// window-sized surfaces every frame.
bool StartSurfaceScreen(WindowState& s) {
  // The window's pixels in memory shared with the X server, not a texture of a renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const SDL_Surface* window = SDL_GetWindowSurface(s.Window);
  if (!window) return false;
  const Uint32 format = window->format->BytesPerPixel == 4
                            ? window->format->format
                            : static_cast<Uint32>(SDL_PIXELFORMAT_RGB888);
  s.ScreenSurface = SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, format);
  if (s.ScreenSurface) s.Renderer = SDL_CreateSoftwareRenderer(s.ScreenSurface);
  if (s.Renderer) return true;
  if (s.ScreenSurface) SDL_FreeSurface(s.ScreenSurface);
  s.ScreenSurface = nullptr;
  return false;
}

}  // namespace

WindowState& SdlWindow() { return LastingState<WindowState>(); }

bool OpenWindow() {
  WindowState& s = SdlWindow();
  // Shown only once its renderer exists: an OpenGL renderer makes SDL replace the window, which
  // would otherwise flash on the screen and vanish before the real one appears.
  ClampToDesktop(s.Shape);
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.Shape.Maximised) flags |= SDL_WINDOW_MAXIMIZED;
  if (s.Shape.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  s.Window = SDL_CreateWindow(Cp932ToUtf8(s.Caption).c_str(), SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, s.Shape.Width, s.Shape.Height, flags);
  if (!s.Window) {
    SDL_Log("SDL_CreateWindow: %s", SDL_GetError());
    return false;
  }
  s.Renderer = CreateWindowRenderer(s.Window, s.WaitForRetrace);
  if (s.Renderer ? !StartTextureScreen(s) : !StartSurfaceScreen(s)) {
    // The last resort: whatever renderer SDL has, drawing into the window, scaled by SDL.
    if (!s.Renderer) s.Renderer = SDL_CreateRenderer(s.Window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.Renderer) {
      SDL_Log("SDL_CreateRenderer: %s", SDL_GetError());
      SDL_DestroyWindow(s.Window);
      s.Window = nullptr;
      return false;
    }
    SDL_RenderSetLogicalSize(s.Renderer, ScreenWidth, ScreenHeight);
  }
  SDL_SetWindowMinimumSize(s.Window, MinWindowWidth, MinWindowHeight);
  SDL_ShowWindow(s.Window);
  SDL_ShowCursor(s.Shape.Fullscreen ? SDL_DISABLE : SDL_ENABLE);
  s.ShapeChanges = 0;
  return true;
}

void CloseWindow() {
  WindowState& s = SdlWindow();
  if (s.Screen) SDL_DestroyTexture(s.Screen);
  s.Screen = nullptr;
  SDL_DestroyRenderer(s.Renderer);
  if (s.ScreenSurface) SDL_FreeSurface(s.ScreenSurface);
  s.ScreenSurface = nullptr;
  SDL_DestroyWindow(s.Window);
  s.Renderer = nullptr;
  s.Window = nullptr;
}

void ToggleFullscreen() {
  WindowState& s = SdlWindow();
  SetFullscreen(s, !(SDL_GetWindowFlags(s.Window) & SDL_WINDOW_FULLSCREEN));
}

void UpdateShape() {
  WindowState& s = SdlWindow();
  const Uint32 flags = SDL_GetWindowFlags(s.Window);
  WindowShape now = s.Shape;
  now.Fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  now.Maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  if (!now.Fullscreen && !now.Maximised && !(flags & SDL_WINDOW_MINIMIZED))
    SDL_GetWindowSize(s.Window, &now.Width, &now.Height);
  if (now.Width != s.Shape.Width || now.Height != s.Shape.Height ||
      now.Maximised != s.Shape.Maximised || now.Fullscreen != s.Shape.Fullscreen) {
    s.Shape = now;
    ++s.ShapeChanges;
  }
}

int ChangeWindowMode(int windowed) {
  WindowShape shape = SdlWindow().Shape;
  shape.Fullscreen = windowed ? 0 : 1;
  return SetWindowShape(shape);
}

int SetWindowTitle(const char* caption) {
  WindowState& s = SdlWindow();
  s.Caption = caption ? caption : "";
  if (s.Window) SDL_SetWindowTitle(s.Window, Cp932ToUtf8(s.Caption).c_str());
  return 0;
}

int SetWaitForRetrace(int wait) {
  SdlWindow().WaitForRetrace = wait != 0;
  return 0;
}

int SetWindowShape(const WindowShape& shape) {
  WindowState& s = SdlWindow();
  const WindowShape before = s.Shape;
  s.Shape = shape;
  if (!s.Window) return 0;  // taken as the window opens
  RepaintWindow();
  ClampToDesktop(s.Shape);
  if (s.Shape.Width != before.Width || s.Shape.Height != before.Height)
    SDL_SetWindowSize(s.Window, s.Shape.Width, s.Shape.Height);
  if (s.Shape.Fullscreen != before.Fullscreen) SetFullscreen(s, s.Shape.Fullscreen);
  if (s.Shape.Maximised != before.Maximised) {
    if (s.Shape.Maximised) SDL_MaximizeWindow(s.Window);
    else SDL_RestoreWindow(s.Window);
  }
  return 0;
}

int GetWindowShape(WindowShape& shape) {
  const WindowState& s = SdlWindow();
  shape = s.Shape;
  return s.ShapeChanges;
}
