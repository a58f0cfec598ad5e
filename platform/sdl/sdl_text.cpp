// Text drawn on the SDL platform: a text converted from code page 932, rendered in its font once
// and kept as a texture, at most 256 of them and 16 MB; a font released or deleted takes the
// texts drawn in it along. Needs SDL2 and SDL2_ttf.
#include "platform/sdl/sdl_text.h"

#include <cstdarg>
#include <cstdio>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/platform_arguments.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_lasting.h"
#include "platform/sdl/sdl_loaders.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_window.h"

namespace {

// A play frame draws about 20 texts; a select frame up to 8 titles. A couple of hundred recent
// texts keep every screen's texts cached while numbers that change all the time can't grow it.
constexpr size_t MaxCachedTexts = 256;
// And however long the texts: a title of 2047 bytes makes a texture of megabytes.
constexpr size_t MaxCachedTextBytes = 16 * 1024 * 1024;

void ClearTextCache() {
  TextState& s = SdlText();
  for (CachedText& text : s.TextCache)
    if (text.Texture) SDL_DestroyTexture(text.Texture);
  s.TextCache.clear();
  s.TextCacheIndex.clear();
  s.TextCacheBytes = 0;
}

// The text (code page 932) in that font as a white texture, made once and then reused.
const CachedText& TextTexture(int font, FontSlot& slot, const char* text) {
  TextState& s = SdlText();
  std::string key = std::to_string(font);
  key += '\x1f';
  key += text;
  auto found = s.TextCacheIndex.find(key);
  if (found != s.TextCacheIndex.end()) {
    s.TextCache.splice(s.TextCache.begin(), s.TextCache, found->second);
    return *found->second;
  }
  while (!s.TextCache.empty() &&
         (s.TextCache.size() >= MaxCachedTexts || s.TextCacheBytes > MaxCachedTextBytes)) {
    CachedText& oldest = s.TextCache.back();
    if (oldest.Texture) SDL_DestroyTexture(oldest.Texture);
    s.TextCacheBytes -= static_cast<size_t>(oldest.Width) * oldest.Height * 4;
    s.TextCacheIndex.erase(oldest.Key);
    s.TextCache.pop_back();
  }
  CachedText made;
  made.Key = key;
  const std::string utf8 = Cp932ToUtf8(text);
  if (!utf8.empty()) {
    SDL_Surface* surface = nullptr;
    {
      std::lock_guard lock(SdlFonts().TtfMutex);
      const SDL_Color white{255, 255, 255, 255};
      surface = slot.Kind == SmoothKind ? TTF_RenderUTF8_Blended(slot.Font, utf8.c_str(), white)
                               : TTF_RenderUTF8_Solid(slot.Font, utf8.c_str(), white);
    }
    if (surface) {
      made.Texture = SDL_CreateTextureFromSurface(SdlWindow().Renderer, surface);
      made.Width = surface->w;
      made.Height = surface->h;
      s.TextCacheBytes += static_cast<size_t>(made.Width) * made.Height * 4;
      SDL_FreeSurface(surface);
      if (made.Texture) SDL_SetTextureBlendMode(made.Texture, SDL_BLENDMODE_BLEND);
    }
  }
  s.TextCache.push_front(std::move(made));
  s.TextCacheIndex.emplace(std::move(key), s.TextCache.begin());
  return s.TextCache.front();
}

int DrawText(int x, int y, const char* text, unsigned colour, int font) {
  FontSlot* slot = ReadySlot(HandleKind::Font, font, SdlFonts().Fonts);
  if (!slot || !text) return -1;
  const CachedText& cached = TextTexture(font, *slot, text);
  if (!cached.Texture) return 0;
  const SDL_Color c = ScaledColour(colour);
  SDL_SetTextureColorMod(cached.Texture, c.r, c.g, c.b);
  const SDL_Rect to{x, y, cached.Width, cached.Height};
  return SDL_RenderCopy(SdlWindow().Renderer, cached.Texture, nullptr, &to) == 0 ? 0 : -1;
}

}  // namespace

TextState& SdlText() { return LastingState<TextState>(); }

void EndText() { ClearTextCache(); }

int ReleaseAllFonts() {
  ClearTextCache();
  CloseEveryFont();
  return 0;
}

int DeleteFontToHandle(int font) {
  FontSlot* slot = LiveFont(font);
  if (!slot) return -1;
  TextState& s = SdlText();
  // The texts drawn with it go first: their keys begin with its handle.
  const std::string prefix = std::to_string(font) + '\x1f';
  for (auto text = s.TextCache.begin(); text != s.TextCache.end();) {
    if (text->Key.compare(0, prefix.size(), prefix) != 0) {
      ++text;
      continue;
    }
    if (text->Texture) SDL_DestroyTexture(text->Texture);
    s.TextCacheBytes -= static_cast<size_t>(text->Width) * text->Height * 4;
    s.TextCacheIndex.erase(text->Key);
    text = s.TextCache.erase(text);
  }
  DeleteFont(*slot);
  return 0;
}

int DrawFormatWithFont(int x, int y, unsigned colour, int font, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return DrawText(x, y, text, colour, font);
}

// No font has an edge (CreateFontToHandle refuses one): edgeColour has nothing to colour.
int DrawTextWithFont(int x, int y, const char* text, unsigned colour, int font,
                     [[maybe_unused]] int edgeColour, int vertical) {
  if (!TextDirectionTaken(vertical)) return -1;
  return DrawText(x, y, text, colour, font);
}
