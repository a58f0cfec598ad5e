// Loading the game's pictures and fonts.
#include "scenes/images_and_fonts.h"

#include "platform/platform.h"

// Fills the two shared handle sets from constant tables. Each row pairs a pointer to a handle
// member with a path or a size, and a loop over the table stores what the platform returns in that
// member. Until LoadImages and LoadFonts have run, every handle is 0, so both must run before a
// screen draws with these sets.
ImageHandles ImageSet;
FontHandles FontSet;

namespace {

// "フォント読込失敗" in code page 932.
constexpr char FontLoadFailedText[] =
    "\x83\x74\x83\x48\x83\x93\x83\x67\x93\xC7\x8D\x9E\x8E\xB8\x94\x73";

struct ImageRow {
  int ImageHandles::*Field;
  const char* Path;
};

// A new picture needs a member in ImageHandles and a row here; a member without a row keeps handle
// 0.
constexpr ImageRow ImageTable[] = {
    {&ImageHandles::TitleBackground, "img/big/title2.png"},
    {&ImageHandles::PlayBackground, "img/big/play.png"},
    {&ImageHandles::SelectBackground, "img/big/select.png"},
    {&ImageHandles::ResultBackground, "img/big/result.png"},
    {&ImageHandles::SongBox, "img/little/box.png"},
    {&ImageHandles::DifficultyMarker, "img/little/selectbutton.png"},
    {&ImageHandles::NoteBlue, "img/little/blue.png"},
    {&ImageHandles::NoteAqua, "img/little/aqua.png"},
    {&ImageHandles::NoteGreen, "img/little/green.png"},
    {&ImageHandles::NoteWhiteGreen, "img/little/whitegreen.png"},
    {&ImageHandles::NoteYellow, "img/little/yellow.png"},
    {&ImageHandles::NoteWhiteYellow, "img/little/whiteyellow.png"},
    {&ImageHandles::NoteRed, "img/little/red.png"},
    {&ImageHandles::NoteShockingPink, "img/little/shockingpink.png"},
    {&ImageHandles::NotePink, "img/little/pink.png"},
    {&ImageHandles::PerfectMark, "img/little/perfect.png"},
    {&ImageHandles::GoodMark, "img/little/good.png"},
    {&ImageHandles::BasicLabel, "img/little/basic.png"},
    {&ImageHandles::AdvancedLabel, "img/little/advanced.png"},
    {&ImageHandles::ExtremeLabel, "img/little/extreme.png"},
    {&ImageHandles::KeyBar, "img/little/bar_red.png"},
    {&ImageHandles::RankS, "img/little/s.png"},
    {&ImageHandles::RankA, "img/little/a.png"},
    {&ImageHandles::RankB, "img/little/b.png"},
    {&ImageHandles::RankC, "img/little/c.png"},
};

struct FontRow {
  int FontHandles::*Field;
  int Size;
};

constexpr FontRow FontTable[] = {
    {&FontHandles::MainFont, 25},      {&FontHandles::CounterFont, 21},
    {&FontHandles::ComboFont, 60},     {&FontHandles::PlayTitleFont, 15},
    {&FontHandles::LevelFont, 35},     {&FontHandles::LevelTenFont, 31},
};

}  // namespace

void LoadImages() {
  // row.Field is resolved before .* applies it, so the first row stores its handle in
  // ImageSet.TitleBackground.
  for (const ImageRow& row : ImageTable) ImageSet.*row.Field = LoadImageFile(row.Path, 0);
}

void LoadFonts() {
  // Registered before the loop, because the fonts below are asked for by face name, which this
  // file supplies.
  if (AddPrivateFontFile(FontFileName) <= 0) ShowMessageBox(FontLoadFailedText, "");
  for (const FontRow& row : FontTable)
    FontSet.*row.Field = CreateFontToHandle(FontFace, row.Size, -1, 2, -1, -1, 0, -1);
}
