// Title fitting for song select and the play screen.
#include "scenes/title_fit.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "scenes/images_and_fonts.h"
#include "songs/catalogue.h"

namespace {

constexpr int TitleFieldWidth = 261;
// The title's Enter waits for the titles around the cursor, which start-up reads.
static_assert(LibrarySongsReadAtStart > TitlesFittedAround);
constexpr int LargestTitleSize = 45;

// The plain walk: from 45 down one size at a time until the title measures at most 261 pixels
// in the default font, and 1 at the least.
void WalkTitleSize(SongRecord& record) {
  for (int size = LargestTitleSize;; --size) {
    record.TitleFontSize = size;
    SetDefaultFontSize(size);
    record.TitleWidth = MeasureFormatWidth("%s", record.Title.c_str());
    if (record.TitleWidth <= TitleFieldWidth || size == 1) break;
  }
}

}  // namespace

void FitTitleFont(SongRecord& record) {
  // Walking down one size at a time measures the whole title again at every size: for a long
  // Japanese title that is every glyph loaded again some 40 times over. So the walk runs on the
  // loader threads while the title screen shows, and the platform finds the very size it would
  // find here (FinishTitleFits reads it). The title is measured as the argument of "%s", never as
  // the format: a "%" in it is measured as it stands.
  record.TitleFont = CreateFittedFontToHandle(FontFace, record.Title.c_str(), LargestTitleSize,
                                              TitleFieldWidth, -1, 2, -1, -1, 0);
  if (record.TitleFont == -1) WalkTitleSize(record);  // no font to be had, but a size all the same
  else GetFittedFontSize(record.TitleFont, &record.TitleFontSize, &record.TitleWidth);
}

bool FinishTitleFits() {
  if (PendingFittedFontCount() != 0) return false;
  for (int i = 0; i < SongCatalogue.SongCount && i < static_cast<int>(SongCatalogue.Records.size()); ++i) {
    SongRecord& record = SongCatalogue.Records[i];
    // A title not fitted at all (a long list's, far from the cursor) has no font yet.
    if (record.TitleFontSize != 0 || record.TitleFont == 0) continue;
    if (GetFittedFontSize(record.TitleFont, &record.TitleFontSize, &record.TitleWidth) != 0)
      WalkTitleSize(record);
  }
  return true;
}

bool KeepTitlesNear(int cursor) {
  if (!SongCatalogue.ListsAll) return true;
  const int count = std::min(SongCatalogue.SongCount, static_cast<int>(SongCatalogue.Records.size()));
  std::vector<int>& fitted = SongCatalogue.FittedTitles;
  // Far ones first, so the near ones find room among the fonts.
  std::erase_if(fitted, [&](int song) {
    if (song >= 0 && song < count && std::abs(song - cursor) <= TitlesKeptAround) return false;
    if (song >= 0 && song < count) {
      SongRecord& record = SongCatalogue.Records[song];
      if (record.TitleFont > 0) DeleteFontToHandle(record.TitleFont);
      record.TitleFont = record.TitleFontSize = record.TitleWidth = 0;
    }
    return true;
  });
  bool ready = true;
  for (int song = std::max(cursor - TitlesFittedAround, 0);
       song <= cursor + TitlesFittedAround && song < count; ++song) {
    SongRecord& record = SongCatalogue.Records[song];
    // A title is known once its chart is read.
    if (record.Chart == ChartState::Unread) {
      ready = false;
    } else if (record.TitleFont == 0) {
      FitTitleFont(record);
      fitted.push_back(song);
    }
  }
  for (const int song : fitted) {
    SongRecord& record = SongCatalogue.Records[song];
    if (record.TitleFontSize == 0 && record.TitleFont > 0)
      GetFittedFontSize(record.TitleFont, &record.TitleFontSize, &record.TitleWidth);
    if (record.TitleFontSize == 0 && std::abs(song - cursor) <= TitlesFittedAround) ready = false;
  }
  return ready;
}

void FinishTitleFit(SongRecord& record) {
  // A game folder's titles were all fitted at start-up; an unfilled record stays as it is.
  if (!SongCatalogue.ListsAll || record.TitleFontSize != 0) return;
  if (record.TitleFont <= 0 ||
      GetFittedFontSize(record.TitleFont, &record.TitleFontSize, &record.TitleWidth) != 0)
    WalkTitleSize(record);
}
