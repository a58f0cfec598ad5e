// Fonts and text on the SDL platform: faces found by name through fontconfig, opened with
// SDL2_ttf on a loader thread, texts converted from code page 932 and kept as textures.
#include <fontconfig/fontconfig.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"

namespace {

constexpr int MaxFonts = 40;            // the default font included
constexpr int DefaultFontSize = 16;
// A play frame draws about 20 texts; a select frame up to 8 titles. A couple of hundred recent
// texts keep every screen's texts cached while numbers that change all the time can't grow it.
constexpr size_t MaxCachedTexts = 256;
// And however long the texts: a title of 2047 bytes makes a texture of megabytes.
constexpr size_t MaxCachedTextBytes = 16 * 1024 * 1024;
constexpr char JapaneseSans[] = "\x01ja";  // key of the Japanese fallback in faceFiles

std::string FileOfMatch(FcPattern* pattern) {
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = (char*)path;
  if (match) FcPatternDestroy(match);
  return file;
}

// fontconfig's best sans-serif face for Japanese text, so that Japanese titles always render.
std::string JapaneseSansFile() {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)"sans-serif");
  FcPatternAddString(pattern, FC_LANG, (const FcChar8*)"ja");
  std::string file = FileOfMatch(pattern);
  FcPatternDestroy(pattern);
  return file;
}

// The file of the face named (UTF-8) if some installed or registered file has it; else the
// game's own registered font file; else the best Japanese face.
std::string ResolveFace(const std::string& face) {
  SdlPlatform& s = Sdl();
  std::lock_guard lock(s.fontconfigMutex);
  auto known = s.faceFiles.find(face);
  if (known != s.faceFiles.end()) return known->second;
  std::string file;
  if (!face.empty() && face != JapaneseSans) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)face.c_str());
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* family = nullptr;
    for (int i = 0; match && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
      if (FcStrCmpIgnoreCase(family, (const FcChar8*)face.c_str()) != 0) continue;
      FcChar8* path = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = (char*)path;
      break;
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (file.empty()) file = s.appFontFile;
  }
  if (file.empty()) file = JapaneseSansFile();
  s.faceFiles[face] = file;
  return file;
}

TTF_Font* OpenFont(const std::string& file, int size) {
  if (file.empty()) return nullptr;
  SdlPlatform& s = Sdl();
  std::lock_guard lock(s.ttfMutex);
  return TTF_OpenFont(file.c_str(), size);
}

void ClearTextCache() {
  SdlPlatform& s = Sdl();
  for (CachedText& text : s.textCache)
    if (text.texture) SDL_DestroyTexture(text.texture);
  s.textCache.clear();
  s.textCacheIndex.clear();
  s.textCacheBytes = 0;
}

// The text (code page 932) in that font as a white texture, made once and then reused.
const CachedText& TextTexture(int font, FontSlot& slot, const char* text) {
  SdlPlatform& s = Sdl();
  std::string key = std::to_string(font);
  key += '\x1f';
  key += text;
  auto found = s.textCacheIndex.find(key);
  if (found != s.textCacheIndex.end()) {
    s.textCache.splice(s.textCache.begin(), s.textCache, found->second);
    return *found->second;
  }
  while (!s.textCache.empty() &&
         (s.textCache.size() >= MaxCachedTexts || s.textCacheBytes > MaxCachedTextBytes)) {
    CachedText& oldest = s.textCache.back();
    if (oldest.texture) SDL_DestroyTexture(oldest.texture);
    s.textCacheBytes -= static_cast<size_t>(oldest.width) * oldest.height * 4;
    s.textCacheIndex.erase(oldest.key);
    s.textCache.pop_back();
  }
  CachedText made;
  made.key = key;
  const std::string utf8 = Cp932ToUtf8(text);
  if (!utf8.empty()) {
    SDL_Surface* surface = nullptr;
    {
      std::lock_guard lock(s.ttfMutex);
      const SDL_Color white{255, 255, 255, 255};
      surface = slot.kind == 2 ? TTF_RenderUTF8_Blended(slot.font, utf8.c_str(), white)
                               : TTF_RenderUTF8_Solid(slot.font, utf8.c_str(), white);
    }
    if (surface) {
      made.texture = SDL_CreateTextureFromSurface(s.renderer, surface);
      made.width = surface->w;
      made.height = surface->h;
      s.textCacheBytes += static_cast<size_t>(made.width) * made.height * 4;
      SDL_FreeSurface(surface);
      if (made.texture) SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
    }
  }
  s.textCache.push_front(std::move(made));
  s.textCacheIndex.emplace(std::move(key), s.textCache.begin());
  return s.textCache.front();
}

int DrawText(int x, int y, const char* text, unsigned colour, int font) {
  FontSlot* slot = ReadySlot(HandleKind::Font, font, Sdl().fonts);
  if (!slot || !text) return -1;
  const CachedText& cached = TextTexture(font, *slot, text);
  if (!cached.texture) return 0;
  const SDL_Color c = ScaledColour(colour);
  SDL_SetTextureColorMod(cached.texture, c.r, c.g, c.b);
  const SDL_Rect to{x, y, cached.width, cached.height};
  return SDL_RenderCopy(Sdl().renderer, cached.texture, nullptr, &to) == 0 ? 0 : -1;
}

}  // namespace

void InitText() {
  TTF_Init();
  FcInit();
}

void EndText() {
  ReleaseAllFonts();
  SdlPlatform& s = Sdl();
  s.fonts.clear();
  {
    std::lock_guard lock(s.ttfMutex);
    if (s.defaultFont) TTF_CloseFont(s.defaultFont);
  }
  s.defaultFont = nullptr;
  s.defaultFontTried = false;
  s.defaultFontSize = DefaultFontSize;
  TTF_Quit();
}

int AddPrivateFontFile(const char* path) {
  if (!path) return 0;
  // FreeType would wait for good on a FIFO in the font's place: only regular files are fonts.
  // The file registered is the one found, also when its name differs from path in letter case.
  const std::string found = FindFile(path);
  const int fd = OpenRegularFile(found.c_str());
  if (fd < 0) return 0;
  close(fd);
  char* absolute = realpath(found.c_str(), nullptr);  // fontconfig keeps the path as given
  if (!absolute) return 0;
  std::string file = absolute;
  free(absolute);
  SdlPlatform& s = Sdl();
  std::lock_guard lock(s.fontconfigMutex);
  FcFontSet* faces = FcFontSetCreate();
  FcFreeTypeQueryAll((const FcChar8*)file.c_str(), -1, nullptr, nullptr, faces);
  const int count = faces->nfont;
  FcFontSetDestroy(faces);
  if (count <= 0 || !FcConfigAppFontAddFile(nullptr, (const FcChar8*)file.c_str())) return 0;
  s.appFontFile = file;
  s.faceFiles.clear();
  return count;
}

int RemoveFontFile(const char*) {
  SdlPlatform& s = Sdl();
  std::lock_guard lock(s.fontconfigMutex);
  if (s.appFontFile.empty()) return 0;
  FcConfigAppFontClear(nullptr);
  s.appFontFile.clear();
  s.faceFiles.clear();
  return 1;
}

int CreateFontToHandle(const char* face, int size, int, int kind, int, int, int, int) {
  SdlPlatform& s = Sdl();
  if (!s.initialised || s.liveFonts >= MaxFonts) return -1;
  ++s.liveFonts;
  s.fonts.push_back(std::make_unique<FontSlot>());
  FontSlot* slot = s.fonts.back().get();
  slot->kind = kind;
  const int handle = MakeHandle(HandleKind::Font, s.fonts.size() - 1);
  // The face is chosen now, by what is registered at this moment; the file is opened later.
  const std::string file = ResolveFace(Cp932ToUtf8(face ? face : ""));
  const int pixels = size < 0 ? DefaultFontSize : size;
  SubmitLoad(
      [slot, file, pixels] {
        slot->font = OpenFont(file, pixels);
        if (!slot->font) slot->font = OpenFont(ResolveFace(JapaneseSans), pixels);
      },
      [slot] {
        SdlPlatform& state = Sdl();
        if (slot->font && !slot->released) {
          slot->state = SlotState::Ready;
          return;
        }
        if (slot->font) {
          std::lock_guard lock(state.ttfMutex);
          TTF_CloseFont(slot->font);
          slot->font = nullptr;
        }
        if (!slot->released) --state.liveFonts;
        slot->state = SlotState::Dropped;
      });
  if (slot->state == SlotState::Dropped) return -1;
  return handle;
}

int ReleaseAllFonts() {
  SdlPlatform& s = Sdl();
  ClearTextCache();
  std::lock_guard lock(s.ttfMutex);
  for (auto& slot : s.fonts) {
    // A loading font's pointer belongs to its loader thread until the load is finished here, on
    // the main thread: it is not even read before then.
    if (slot->state == SlotState::Loading) slot->released = true;
    if (slot->state != SlotState::Ready) continue;
    if (slot->font) TTF_CloseFont(slot->font);
    slot->font = nullptr;
    slot->state = SlotState::Dropped;
  }
  s.liveFonts = 1;
  return 0;
}

int SetDefaultFontSize(int size) {
  Sdl().defaultFontSize = size < 0 ? DefaultFontSize : size;
  return 0;
}

int MeasureFormatWidth(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  SdlPlatform& s = Sdl();
  if (!s.initialised) return -1;
  if (!s.defaultFontTried) {
    s.defaultFontTried = true;
    s.defaultFont = OpenFont(ResolveFace(JapaneseSans), DefaultFontSize);
    s.defaultFontOpenSize = DefaultFontSize;
  }
  const std::string utf8 = Cp932ToUtf8(text);
  if (!s.defaultFont || utf8.empty() || s.defaultFontSize <= 0) return 0;
  std::lock_guard lock(s.ttfMutex);
  // Changing the size empties the font's glyph cache, so only a new size is set.
  if (s.defaultFontOpenSize != s.defaultFontSize) {
    if (TTF_SetFontSize(s.defaultFont, s.defaultFontSize) != 0) return 0;
    s.defaultFontOpenSize = s.defaultFontSize;
  }
  int width = 0;
  if (TTF_SizeUTF8(s.defaultFont, utf8.c_str(), &width, nullptr) != 0) return 0;
  return width;
}

int DrawFormatWithFont(int x, int y, unsigned colour, int font, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return DrawText(x, y, text, colour, font);
}

int DrawTextWithFont(int x, int y, const char* text, unsigned colour, int font, int, int) {
  return DrawText(x, y, text, colour, font);
}
