// The fonts the game makes on the SDL platform: each face's file opened with SDL2_ttf on a loader
// thread at its size, or at the size that fits its text, measured there one size a step; the
// default font measures, on each loader thread in a font of its own. Needs SDL2_ttf.
#include "platform/sdl/sdl_fonts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/platform_arguments.h"
#include "platform/sdl/sdl_font_faces.h"
#include "platform/sdl/sdl_font_memory.h"
#include "platform/sdl/sdl_lasting.h"

namespace {

constexpr int MaxFonts = 40;            // the default font included
constexpr int DefaultFontSize = 16;
constexpr int MaxFittedSize = 255;  // a fitted font's walk takes this many steps at most

// The font of a file at a size, italic where asked; nullptr where it can't be opened. inMemory:
// its glyphs are read from the file's bytes in memory (FontFileInMemory), for the title fonts that
// song select makes as it moves: a title drawn in a new font would otherwise seek and read the
// file for every glyph, on the game's own thread. The game's own fonts, opened once at start-up
// and drawn in all the time, read the file as they need it (reading their files whole would add
// some 25 ms and 8 MB to every start).
TTF_Font* OpenFont(const std::string& file, int size, bool italic = false, bool inMemory = false) {
  if (file.empty()) return nullptr;
  FontState& s = SdlFonts();
  const std::vector<unsigned char>* bytes = inMemory ? FontFileInMemory(file) : nullptr;
  std::lock_guard lock(s.TtfMutex);
  TTF_Font* font = nullptr;
  if (bytes) font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, size);
  else font = TTF_OpenFont(file.c_str(), size);
  if (font && italic) TTF_SetFontStyle(font, TTF_STYLE_ITALIC);
  return font;
}

// A new font slot, still loading, and its handle; nullptr when the platform is down or the fonts
// are at their limit.
FontSlot* NewFontSlot(int kind, int* handle) {
  FontState& s = SdlFonts();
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
  FontState& s = SdlFonts();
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
  FontState& s = SdlFonts();
  if (!s.DefaultFontFileChosen) {
    s.DefaultFontFileChosen = true;
    s.DefaultFontFile = JapaneseFaceFile();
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
  FontState& s = SdlFonts();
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

}  // namespace

FontState& SdlFonts() { return LastingState<FontState>(); }

void InitFonts() {
  TTF_Init();
  SdlFonts().Up = true;
}

void EndFonts() {
  CloseEveryFont();
  FontState& s = SdlFonts();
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

void EndLoaderThreadFonts() {
  LoaderFont& mine = loaderFont;
  if (mine.Font) {
    std::lock_guard lock(SdlFonts().TtfMutex);
    TTF_CloseFont(mine.Font);
  }
  mine = LoaderFont{};
}

void CloseEveryFont() {
  FontState& s = SdlFonts();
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
}

FontSlot* LiveFont(int font) {
  FontState& s = SdlFonts();
  const int index = SlotIndex(HandleKind::Font, font, s.Fonts.size());
  if (index < 0) return nullptr;
  FontSlot& slot = *s.Fonts[index];
  return slot.State == SlotState::Dropped || slot.Released ? nullptr : &slot;
}

void DeleteFont(FontSlot& slot) {
  FontState& s = SdlFonts();
  --s.LiveFonts;
  // A loading font's pointer belongs to its loader thread: its load, once finished, closes it.
  if (slot.State == SlotState::Loading) {
    slot.Released = true;
    slot.Cancelled = true;
    return;
  }
  std::lock_guard lock(s.TtfMutex);
  if (slot.Font) TTF_CloseFont(slot.Font);
  slot.Font = nullptr;
  slot.State = SlotState::Dropped;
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
        if (!slot->Font) slot->Font = OpenFont(JapaneseFaceFile(), pixels, slanted);
      },
      [slot] { FinishFontLoad(*slot); });
  if (slot->State == SlotState::Dropped) return -1;
  return made;
}

int SetDefaultFontSize(int size) {
  SdlFonts().DefaultFontSize = size < 0 ? DefaultFontSize : size;
  return 0;
}

int MeasureFormatWidth(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (!SdlFonts().Up) return -1;
  return DefaultFontWidth(DefaultFontFile(), Cp932ToUtf8(text), SdlFonts().DefaultFontSize);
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
  FontState& s = SdlFonts();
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
