// Any bytes as a song title through the real text path: measuring in the default font at a few
// sizes, fitting the title font, and drawing it converted from code page 932, offscreen.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "scenes/title_fit.h"
#include "songs/catalogue.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  PlatformInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int font = CreateFontToHandle("fuzz", 25, -1, 2, -1, -1, 0, -1);
  static int fitted = 0;
  const std::string title(reinterpret_cast<const char*>(data), size);
  for (int fontSize : {45, 20, 1}) {
    SetDefaultFontSize(fontSize);
    if (MeasureFormatWidth("%s", title.c_str()) < 0) std::abort();
  }
  ClearBackBuffer();
  DrawFormatWithFont(10, 10, MakeColor(255, 255, 255), font, "%s", title.c_str());
  DrawTextWithFont(10, 100, title.c_str(), MakeColor(255, 0, 0), font, 0, 0);
  PresentFrame();
  if (++fitted % 30 == 0) {  // fonts are made per title: keep within the 40 there may be
    ReleaseAllFonts();
    font = CreateFontToHandle("fuzz", 25, -1, 2, -1, -1, 0, -1);
  }
  SongRecord record;
  record.Title = title;
  FitTitleFont(record);
  if (record.TitleFontSize < 1 || record.TitleFontSize > 45) std::abort();
  return 0;
}
