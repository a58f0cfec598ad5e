// Fonts and text on the SDL platform: the fonts loaded, the default font, the faces found and
// the texts drawn lately. Internal to platform/sdl; needs SDL2_ttf.
#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sdl/sdl_loaders.h"

struct FontSlot {
  SlotState state = SlotState::Loading;
  TTF_Font* font = nullptr;
  int kind = 2;
  bool released = false;  // ReleaseAllFonts came while it was still loading
  // A fitted font (CreateFittedFontToHandle): its size, and its text's width at that size.
  int fittedSize = -1;
  int fittedWidth = -1;
};

struct CachedText {
  std::string key;  // font handle and text
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
};

struct TextState {
  std::vector<std::unique_ptr<FontSlot>> fonts;  // the handle table
  // TTF is not thread-safe, so every TTF call holds this lock, but for the measuring that a
  // loader thread does in a font no other thread ever sees.
  std::mutex ttfMutex;
  TTF_Font* defaultFont = nullptr;
  bool defaultFontTried = false;
  int defaultFontSize = 16;      // as SetDefaultFontSize set it
  int defaultFontOpenSize = 0;   // the size the default font is set to now
  std::string defaultFontFile;   // the default font's face, chosen at its first use
  bool defaultFontFileChosen = false;
  int liveFonts = 1;  // the default font counts
  // Texts drawn lately, most recent first; the least recently drawn go when it is full.
  std::list<CachedText> textCache;
  std::unordered_map<std::string, std::list<CachedText>::iterator> textCacheIndex;
  size_t textCacheBytes = 0;  // the cached textures' pixels
  // Fonts by face: the file each face name resolved to, and the game's own registered file.
  std::mutex fontconfigMutex;
  std::unordered_map<std::string, std::string> faceFiles;
  std::string appFontFile;
  std::string appFontPath;  // as AddPrivateFontFile was given it
};

// The text's state. The main thread's, but for the two locks and what fontconfigMutex guards,
// which the loader threads take too.
TextState& SdlText();

// Starts SDL2_ttf and fontconfig.
void InitText();
// Frees every font and cached text, and the default font.
void EndText();
// Closes the calling loader thread's own fonts, as it ends.
void EndLoaderThreadText();
