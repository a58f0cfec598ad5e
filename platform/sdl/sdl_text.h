// Fonts and text on the SDL platform: the fonts loaded, the default font, the faces found and
// the texts drawn lately. Internal to platform/sdl; needs SDL2_ttf.
#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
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

struct CachedText {
  std::string Key;  // font handle and text
  SDL_Texture* Texture = nullptr;
  int Width = 0;
  int Height = 0;
};

struct TextState {
  bool Up = false;  // between InitText and EndText: fonts are made and measured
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
  // Texts drawn lately, most recent first; the least recently drawn go when it is full.
  std::list<CachedText> TextCache;
  std::unordered_map<std::string, std::list<CachedText>::iterator> TextCacheIndex;
  size_t TextCacheBytes = 0;  // the cached textures' pixels
  // Fonts by face: the file each face name resolved to, and the game's own registered file.
  std::mutex FontconfigMutex;
  std::unordered_map<std::string, std::string> FaceFiles;
  std::string AppFontFile;
  std::string AppFontPath;  // as AddPrivateFontFile was given it
  // The title fonts' files, each read once (under FontFilesMutex) and kept for the rest of the
  // run, so that a title font reads its glyphs from memory. Known by path, size and modification
  // time, so a file changed since is read again.
  // Every copy read is kept (a font still open reads the copy it was opened on).
  struct FontFileBytes {
    long long Size = 0;
    long long ModifiedNs = 0;
    const std::vector<unsigned char>* Bytes = nullptr;
  };
  std::mutex FontFilesMutex;
  std::unordered_map<std::string, FontFileBytes> FontFiles;
  std::vector<std::unique_ptr<const std::vector<unsigned char>>> FontFileCopies;
};

// The text's state. The main thread's, but for the two locks and what FontconfigMutex guards,
// which the loader threads take too.
TextState& SdlText();

// Starts SDL2_ttf and fontconfig; fonts are made and measured from here on (the calls of
// platform.h refuse before), until EndText.
void InitText();
// Frees every font and cached text, and the default font.
void EndText();
// Closes the calling loader thread's own fonts, as it ends.
void EndLoaderThreadText();
