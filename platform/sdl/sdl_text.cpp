// Fonts and text on the SDL platform: faces found by name through fontconfig, opened with
// SDL2_ttf on a loader thread, texts converted from code page 932 and kept as textures.
#include "platform/sdl/sdl_text.h"

#include <fontconfig/fontconfig.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/platform_arguments.h"
#include "platform/regular_file.h"
#include "platform/sdl/sdl_lasting.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_window.h"

namespace {

constexpr int MaxFonts = 40;            // the default font included
constexpr int DefaultFontSize = 16;
constexpr int MaxFittedSize = 255;  // a fitted font's walk takes this many steps at most
// A play frame draws about 20 texts; a select frame up to 8 titles. A couple of hundred recent
// texts keep every screen's texts cached while numbers that change all the time can't grow it.
constexpr size_t MaxCachedTexts = 256;
// And however long the texts: a title of 2047 bytes makes a texture of megabytes.
constexpr size_t MaxCachedTextBytes = 16 * 1024 * 1024;
constexpr char JapaneseSans[] = "\x01ja";  // key of the Japanese fallback in FaceFiles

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
  TextState& s = SdlText();
  std::lock_guard lock(s.FontconfigMutex);
  auto known = s.FaceFiles.find(face);
  if (known != s.FaceFiles.end()) return known->second;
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
    if (file.empty()) file = s.AppFontFile;
  }
  if (file.empty()) file = JapaneseSansFile();
  s.FaceFiles[face] = file;
  return file;
}

constexpr long long MaxFontFileBytes = 64ll << 20;  // larger font files are read from the disk

// The bytes of a font file, read once; nullptr where it can't be read whole (then the font reads
// the file itself). Takes the font files' own lock, never the TTF lock, so the game's own thread
// draws on meanwhile.
const std::vector<unsigned char>* FontFileInMemory(const std::string& file) {
  TextState& s = SdlText();
  const int fd = OpenRegularFile(file.c_str());
  if (fd < 0) return nullptr;
  struct stat info {};
  const std::vector<unsigned char>* bytes = nullptr;
  if (fstat(fd, &info) == 0 && info.st_size > 0 && info.st_size <= MaxFontFileBytes) {
    const long long modified = info.st_mtim.tv_sec * 1000000000ll + info.st_mtim.tv_nsec;
    std::lock_guard lock(s.FontFilesMutex);
    TextState::FontFileBytes& known = s.FontFiles[file];
    if (!known.Bytes || known.Size != info.st_size || known.ModifiedNs != modified) {
      auto read = std::make_unique<std::vector<unsigned char>>(static_cast<size_t>(info.st_size));
      size_t got = 0;
      while (got < read->size()) {
        const ssize_t n = ::read(fd, read->data() + got, read->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      known = {};
      if (got == read->size()) {
        known = {info.st_size, modified, read.get()};
        s.FontFileCopies.push_back(std::move(read));
      }
    }
    bytes = known.Bytes;
  }
  close(fd);
  return bytes;
}

// The font of a file at a size, italic where asked; nullptr where it can't be opened. inMemory:
// its glyphs are read from the file's bytes in memory (FontFileInMemory), for the title fonts that
// song select makes as it moves: a title drawn in a new font would otherwise seek and read the
// file for every glyph, on the game's own thread. The game's own fonts, opened once at start-up
// and drawn in all the time, read the file as they need it (reading their files whole would add
// some 25 ms and 8 MB to every start).
TTF_Font* OpenFont(const std::string& file, int size, bool italic = false, bool inMemory = false) {
  if (file.empty()) return nullptr;
  TextState& s = SdlText();
  const std::vector<unsigned char>* bytes = inMemory ? FontFileInMemory(file) : nullptr;
  std::lock_guard lock(s.TtfMutex);
  TTF_Font* font = nullptr;
  if (bytes) font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, size);
  else font = TTF_OpenFont(file.c_str(), size);
  if (font && italic) TTF_SetFontStyle(font, TTF_STYLE_ITALIC);
  return font;
}

// The absolute path of a file, "" where it has none (fontconfig keeps a path as it is given).
std::string AbsolutePath(const std::string& file) {
  char* absolute = realpath(file.c_str(), nullptr);
  if (!absolute) return "";
  std::string path = absolute;
  free(absolute);
  return path;
}

// A new font slot, still loading, and its handle; nullptr when the platform is down or the fonts
// are at their limit.
FontSlot* NewFontSlot(int kind, int* handle) {
  TextState& s = SdlText();
  if (!s.Up || s.LiveFonts >= MaxFonts) return nullptr;
  ++s.LiveFonts;
  s.Fonts.push_back(std::make_unique<FontSlot>());
  FontSlot* slot = s.Fonts.back().get();
  slot->Kind = kind;
  *handle = MakeHandle(HandleKind::Font, s.Fonts.size() - 1);
  return slot;
}

// The main-thread half of a font's load: ready, or closed again when ReleaseAllFonts came first.
void FinishFontLoad(FontSlot& slot) {
  TextState& s = SdlText();
  if (slot.Font && !slot.Released) {
    slot.State = SlotState::Ready;
    return;
  }
  if (slot.Font) {
    std::lock_guard lock(s.TtfMutex);
    TTF_CloseFont(slot.Font);
    slot.Font = nullptr;
  }
  if (!slot.Released) --s.LiveFonts;
  slot.State = SlotState::Dropped;
}

// The default font's file, chosen once (on the main thread), so that every measurement in the
// default font uses one face, also after the game's own font file is registered.
const std::string& DefaultFontFile() {
  TextState& s = SdlText();
  if (!s.DefaultFontFileChosen) {
    s.DefaultFontFileChosen = true;
    s.DefaultFontFile = ResolveFace(JapaneseSans);
  }
  return s.DefaultFontFile;
}

// A text's width (UTF-8) in font at size, or 0 where it can't be told. Changing the size empties
// the font's glyph cache, so only a new size is set (openSize is the size the font has now).
int WidthAtSize(TTF_Font* font, int& openSize, int size, const std::string& utf8) {
  if (!font || utf8.empty() || size <= 0) return 0;
  if (openSize != size) {
    if (TTF_SetFontSize(font, size) != 0) return 0;
    openSize = size;
  }
  int width = 0;
  if (TTF_SizeUTF8(font, utf8.c_str(), &width, nullptr) != 0) return 0;
  return width;
}

// Each loader thread measures in a default font of its own that no other thread touches. A
// FreeType face may be used by one thread at a time, and only opening and closing faces needs the
// TTF lock (the library object they share must not see two at once), so the loader threads
// measure side by side, and while the main thread draws.
struct LoaderFont {
  bool Opened = false;
  TTF_Font* Font = nullptr;  // nullptr where the file could not be opened
  std::string File;
  int OpenSize = 0;
};
thread_local LoaderFont loaderFont;

// A text's width (UTF-8) in the default font (file) at size, as MeasureFormatWidth tells it.
int DefaultFontWidth(const std::string& file, const std::string& utf8, int size) {
  TextState& s = SdlText();
  if (OnLoaderThread()) {
    LoaderFont& mine = loaderFont;
    if (!mine.Opened || mine.File != file) {
      if (mine.Font) {
        std::lock_guard lock(s.TtfMutex);
        TTF_CloseFont(mine.Font);
      }
      mine.Opened = true;
      mine.File = file;
      mine.Font = OpenFont(file, DefaultFontSize);
      mine.OpenSize = DefaultFontSize;
    }
    return WidthAtSize(mine.Font, mine.OpenSize, size, utf8);
  }
  if (!s.DefaultFontTried) {
    s.DefaultFontTried = true;
    s.DefaultFont = OpenFont(file, DefaultFontSize);
    s.DefaultFontOpenSize = DefaultFontSize;
  }
  std::lock_guard lock(s.TtfMutex);
  return WidthAtSize(s.DefaultFont, s.DefaultFontOpenSize, size, utf8);
}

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
      std::lock_guard lock(s.TtfMutex);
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
  FontSlot* slot = ReadySlot(HandleKind::Font, font, SdlText().Fonts);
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

void InitText() {
  TTF_Init();
  FcInit();
  SdlText().Up = true;
}

void EndText() {
  ReleaseAllFonts();
  TextState& s = SdlText();
  s.Up = false;
  s.Fonts.clear();
  {
    std::lock_guard lock(s.TtfMutex);
    if (s.DefaultFont) TTF_CloseFont(s.DefaultFont);
  }
  s.DefaultFont = nullptr;
  s.DefaultFontTried = false;
  s.DefaultFontSize = DefaultFontSize;
  s.DefaultFontFile.clear();
  s.DefaultFontFileChosen = false;
  TTF_Quit();
}

void EndLoaderThreadText() {
  LoaderFont& mine = loaderFont;
  if (mine.Font) {
    std::lock_guard lock(SdlText().TtfMutex);
    TTF_CloseFont(mine.Font);
  }
  mine = LoaderFont{};
}

int AddPrivateFontFile(const char* path) {
  if (!path) return 0;
  // FreeType would wait for good on a FIFO in the font's place: only regular files are fonts.
  // The file registered is the one found, also when its name differs from path in letter case.
  const std::string found = FindFile(path);
  const int fd = OpenRegularFile(found.c_str());
  if (fd < 0) return 0;
  close(fd);
  const std::string file = AbsolutePath(found);
  if (file.empty()) return 0;
  TextState& s = SdlText();
  std::lock_guard lock(s.FontconfigMutex);
  FcFontSet* faces = FcFontSetCreate();
  FcFreeTypeQueryAll((const FcChar8*)file.c_str(), -1, nullptr, nullptr, faces);
  const int count = faces->nfont;
  FcFontSetDestroy(faces);
  if (count <= 0 || !FcConfigAppFontAddFile(nullptr, (const FcChar8*)file.c_str())) return 0;
  s.AppFontFile = file;
  s.AppFontPath = path;
  s.FaceFiles.clear();
  return count;
}

int RemoveFontFile(const char* path) {
  if (!path) return 0;
  TextState& s = SdlText();
  std::lock_guard lock(s.FontconfigMutex);
  if (s.AppFontFile.empty() ||
      (path != s.AppFontPath && AbsolutePath(FindFile(path)) != s.AppFontFile))
    return 0;
  FcConfigAppFontClear(nullptr);
  s.AppFontFile.clear();
  s.AppFontPath.clear();
  s.FaceFiles.clear();
  return 1;
}

int CreateFontToHandle(const char* face, int size, int thickness, int kind, int charset,
                       int edge, int italic, int handle) {
  if (!FontTaken(thickness, kind, charset, edge) || handle != NewHandle) return -1;
  int made = -1;
  FontSlot* slot = NewFontSlot(kind, &made);
  if (!slot) return -1;
  // The face is chosen now, by what is registered at this moment; the file is opened later.
  const std::string file = ResolveFace(Cp932ToUtf8(face ? face : ""));
  const int pixels = size < 0 ? DefaultFontSize : size;
  SubmitLoad(
      [slot, file, pixels, slanted = italic != 0] {
        slot->Font = OpenFont(file, pixels, slanted);
        if (!slot->Font) slot->Font = OpenFont(ResolveFace(JapaneseSans), pixels, slanted);
      },
      [slot] { FinishFontLoad(*slot); });
  if (slot->State == SlotState::Dropped) return -1;
  return made;
}

int ReleaseAllFonts() {
  TextState& s = SdlText();
  ClearTextCache();
  std::lock_guard lock(s.TtfMutex);
  for (auto& slot : s.Fonts) {
    // A loading font's pointer belongs to its loader thread until the load is finished here, on
    // the main thread: it is not even read before then.
    if (slot->State == SlotState::Loading) slot->Released = true;
    if (slot->State != SlotState::Ready) continue;
    if (slot->Font) TTF_CloseFont(slot->Font);
    slot->Font = nullptr;
    slot->State = SlotState::Dropped;
  }
  s.LiveFonts = 1;
  return 0;
}

int DeleteFontToHandle(int font) {
  TextState& s = SdlText();
  const int index = SlotIndex(HandleKind::Font, font, s.Fonts.size());
  if (index < 0) return -1;
  FontSlot& slot = *s.Fonts[index];
  if (slot.State == SlotState::Dropped || slot.Released) return -1;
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
  --s.LiveFonts;
  // A loading font's pointer belongs to its loader thread: its load, once finished, closes it.
  if (slot.State == SlotState::Loading) {
    slot.Released = true;
    slot.Cancelled = true;
    return 0;
  }
  std::lock_guard lock(s.TtfMutex);
  if (slot.Font) TTF_CloseFont(slot.Font);
  slot.Font = nullptr;
  slot.State = SlotState::Dropped;
  return 0;
}

int SetDefaultFontSize(int size) {
  SdlText().DefaultFontSize = size < 0 ? DefaultFontSize : size;
  return 0;
}

int MeasureFormatWidth(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (!SdlText().Up) return -1;
  return DefaultFontWidth(DefaultFontFile(), Cp932ToUtf8(text), SdlText().DefaultFontSize);
}

int CreateFittedFontToHandle(const char* face, const char* text, int fromSize, int fitWidth,
                             int thickness, int kind, int charset, int edge, int italic) {
  if (!FontTaken(thickness, kind, charset, edge)) return -1;
  int handle = -1;
  FontSlot* slot = NewFontSlot(kind, &handle);
  if (!slot) return -1;
  struct Fit {
    std::string File;          // the face, chosen now
    std::string MeasuredFile;  // the default font's
    std::string Text;          // as MeasureFormatWidth("%s", text) takes it: 2047 bytes at most
    int Size;
    int FitWidth;
    bool Italic;
    int Width = 0;
  };
  char bounded[2048];
  std::snprintf(bounded, sizeof bounded, "%s", text ? text : "");
  auto fit = std::make_shared<Fit>(Fit{ResolveFace(Cp932ToUtf8(face ? face : "")), DefaultFontFile(),
                                       Cp932ToUtf8(bounded), std::clamp(fromSize, 1, MaxFittedSize),
                                       fitWidth, italic != 0});
  // One size a step, so that a load queued meanwhile waits for one measurement at most.
  SubmitIdleLoad(
      [slot, fit] {
        if (slot->Cancelled) return true;  // deleted before it was fitted: nothing to open
        fit->Width = DefaultFontWidth(fit->MeasuredFile, fit->Text, fit->Size);
        if (fit->Width > fit->FitWidth && fit->Size > 1) {
          --fit->Size;
          return false;
        }
        slot->FittedSize = fit->Size;
        slot->FittedWidth = fit->Width;
        slot->Font = OpenFont(fit->File, fit->Size, fit->Italic, true);
        if (!slot->Font) slot->Font = OpenFont(fit->MeasuredFile, fit->Size, fit->Italic, true);
        return true;
      },
      [slot] { FinishFontLoad(*slot); });
  if (slot->State == SlotState::Dropped) return -1;
  return handle;
}

int PendingFittedFontCount() {
  FinishLoads();
  return PendingIdleLoadCount();
}

int GetFittedFontSize(int font, int* size, int* width) {
  TextState& s = SdlText();
  FinishLoads();
  const int index = SlotIndex(HandleKind::Font, font, s.Fonts.size());
  // A loading slot's fields belong to its loader thread until the load is finished here.
  if (index < 0 || s.Fonts[index]->State == SlotState::Loading) return -1;
  const FontSlot& slot = *s.Fonts[index];
  if (slot.FittedSize < 1) return -1;
  if (size) *size = slot.FittedSize;
  if (width) *width = slot.FittedWidth;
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
