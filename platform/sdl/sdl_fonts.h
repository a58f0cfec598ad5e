// The fonts the game makes on the SDL platform: the handle table of fonts, each opened at a size
// or fitted to a text, and the default font that measures. Internal to platform/sdl; needs
// SDL2_ttf.
#pragma once
#include <SDL2/SDL_ttf.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sdl/sdl_loaders.h"

struct FontSlot {
  SlotState State = SlotState::Loading;
  TTF_Font* Font = nullptr;
  int Kind = 2;
  bool Released = false;  // ReleaseAllFonts or its deletion came while it was still loading
  // Deleted while still fitting: the loader threads stop measuring it (they read it, the main
  // thread sets it).
  std::atomic<bool> Cancelled{false};
  // A fitted font (CreateFittedFontToHandle): its size, and its text's width at that size.
  int FittedSize = -1;
  int FittedWidth = -1;
};

struct FontState {
  bool Up = false;  // between InitFonts and EndFonts: fonts are made and measured
  std::vector<std::unique_ptr<FontSlot>> Fonts;  // the handle table
  // TTF is not thread-safe, so every TTF call holds this lock, but for the measuring that a
  // loader thread does in a font no other thread ever sees.
  std::mutex TtfMutex;
  TTF_Font* DefaultFont = nullptr;
  bool DefaultFontTried = false;
  int DefaultFontSize = 16;      // as SetDefaultFontSize set it
  int DefaultFontOpenSize = 0;   // the size the default font is set to now
  std::string DefaultFontFile;   // the default font's face, chosen at its first use
  bool DefaultFontFileChosen = false;
  int LiveFonts = 1;  // the default font counts
};

// The fonts' state. The main thread's, but for the TTF lock, which the loader threads take too.
FontState& SdlFonts();

// Starts SDL2_ttf; fonts are made and measured from here on (the calls of platform.h refuse
// before), until EndFonts.
void InitFonts();
// Closes every font and the default font, and SDL2_ttf.
void EndFonts();
// Closes the calling loader thread's own fonts, as it ends.
void EndLoaderThreadFonts();

// Every font is closed (a loading one once its load is finished) and its handle gone; none counts
// against the limit any more.
void CloseEveryFont();
// The slot of a font neither deleted nor released, loading or ready; nullptr otherwise.
FontSlot* LiveFont(int font);
// Closes a live font (a loading one once its load is finished, and its fitting stops) and frees
// its place.
void DeleteFont(FontSlot& slot);
