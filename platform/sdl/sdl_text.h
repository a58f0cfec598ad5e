// Text drawn on the SDL platform: the texts drawn lately, each kept as a texture of its font.
// Internal to platform/sdl; needs SDL2.
#pragma once
#include <SDL2/SDL.h>

#include <list>
#include <string>
#include <unordered_map>

struct CachedText {
  std::string Key;  // font handle and text
  SDL_Texture* Texture = nullptr;
  int Width = 0;
  int Height = 0;
};

struct TextState {
  // Texts drawn lately, most recent first; the least recently drawn go when it is full.
  std::list<CachedText> TextCache;
  std::unordered_map<std::string, std::list<CachedText>::iterator> TextCacheIndex;
  size_t TextCacheBytes = 0;  // the cached textures' pixels
};

// The texts' state; the main thread's alone.
TextState& SdlText();

// Frees every text drawn.
void EndText();
