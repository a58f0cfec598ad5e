// The song select screen.
#include "scenes/select_scene.h"

#include <cstdio>
#include <string>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "records/records_keeper.h"
#include "scenes/difficulty.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/pacemaker.h"
#include "scenes/play_option_keys.h"
#include "scenes/play_records.h"
#include "scenes/play_state.h"
#include "scenes/practice_scene.h"
#include "scenes/song_drop.h"
#include "scenes/song_list.h"
#include "scenes/title_fit.h"
#include "scenes/watch_replay.h"
#include "settings/settings.h"
#include "songs/catalogue.h"
#include "songs/lane_order.h"

int SongCursor = 0;
int DifficultyCursor = 0;
int PlayDifficulty = 0;
int PlayLevel = 0;

namespace {

SongRecord& CurrentSong() { return SongCatalogue.Records[SongCursor]; }

// A library's song whose chart can't be read is shown as such and plays nothing. A game folder's
// song plays whatever its chart gave, its MP3 all the same.
bool CurrentChartUnreadable() {
  return SongCatalogue.ListsAll && CurrentSong().Chart == ChartState::Unreadable;
}

bool Pressed(int key) { return KeyHoldTable[key] == 1; }

// The wheel's rows around the current song c: offset from c, brightness, box position.
struct WheelRow {
  int Offset;
  int Brightness;
  int BoxX;
  int BoxY;
};
constexpr WheelRow WheelRows[] = {
    {-2, 100, 387, 137}, {-1, 150, 356, 177}, {0, 255, 322, 217}, {1, 150, 356, 257}, {2, 100, 387, 297},
};

// The marker's x under each difficulty.
constexpr int MarkerX[3] = {24, 113, 208};

void PlayPreview() {
  // With nothing listed (no song matches the search) nothing plays, nor does a song whose chart
  // can't be read.
  if (ListPosition() < 0 || CurrentChartUnreadable()) return;
  const int sound = SongSoundHandle(SongCursor);
  // A sound that has played to its end starts again from the beginning.
  if (sound == -1 || SoundIsPlaying(sound) == 0) StartSound(sound, 1, 1);
}

// Left and Right, each difficulty testing its first key before its second: Right steps Basic,
// Advanced, Extreme and round; Left the other way.
int ChosenDifficulty() {
  switch (DifficultyCursor) {
    case Basic:
      if (Pressed(KeyRight)) return Advanced;
      if (Pressed(KeyLeft)) return Extreme;
      break;
    case Advanced:
      if (Pressed(KeyLeft)) return Basic;
      if (Pressed(KeyRight)) return Extreme;
      break;
    case Extreme:
      if (Pressed(KeyRight)) return Basic;
      if (Pressed(KeyLeft)) return Advanced;
      break;
  }
  return DifficultyCursor;
}

void DrawMarker() { DrawImage(MarkerX[DifficultyCursor], 300, ImageSet.DifficultyMarker, 1); }

// The player's records of the current song: the best rank of each difficulty left of its level,
// the best score of the difficulty under the cursor below them, and what the records file said.
void DrawRecords() {
  for (int d = Basic; d <= Extreme; ++d) {
    const int best = KnownBestScore(SongChartKey(SongCursor, d));
    if (best >= 0)
      DrawTextWithFont(MarkerX[d] + 8, 317, RankLetter(best), DifficultyColour(d), FontSet.CounterFont, 0, 0);
  }
  const int best = KnownBestScore(SongChartKey(SongCursor, DifficultyCursor));
  if (best >= 0) {
    DrawFormatWithFont(30, 394, DifficultyColour(DifficultyCursor), FontSet.CounterFont, "BEST %07d", best);
    // The lane order that scored it, under the score; nothing for the chart's own lanes.
    const char* lanes = LaneOrderLabel(KnownBestLanes(SongChartKey(SongCursor, DifficultyCursor)));
    if (*lanes) DrawTextWithFont(30, 413, lanes, DifficultyColour(DifficultyCursor), FontSet.PlayTitleFont, 0, 0);
    DrawTextWithFont(190, 399, "Backspace: watch", MakeColor(255, 255, 255), FontSet.PlayTitleFont, 0, 0);
  }
  if (SongCatalogue.LeftOut > 0 && !SongList.Searching && SongList.Query.empty()) {
    // Under the game folder's 30-song rule: the player learns what was left out, and how to list it.
    char line[160];
    std::snprintf(line, sizeof line, "%lld more songs not listed: [library] songs = all lists them",
                  SongCatalogue.LeftOut);
    DrawTextWithFont(24, 446, line, MakeColor(255, 255, 255), FontSet.PlayTitleFont, 0, 0);
  }
  std::string notice = RecordsNotice();
  if (notice.rfind("korundel: ", 0) == 0) notice.erase(0, 10);
  // The song's own trouble comes first: it is what Enter would meet; then what Backspace met.
  if (const char* trouble = BestPlayTrouble(); *trouble) notice = trouble;
  if (CurrentChartUnreadable()) notice = "this song's chart can't be read: it can't be played";
  if (!notice.empty())
    DrawTextWithFont(24, 424, notice.c_str(), MakeColor(231, 46, 40), FontSet.PlayTitleFont, 0, 0);
}

// The current song moves to the song listed at position, the one left stopped.
void MoveTo(int position) {
  const int song = ListedSong(position);
  if (song < 0 || song == SongCursor) return;
  StopSound(CurrentSong().SoundHandle);
  SongCursor = song;
}

constexpr size_t MaxQueryBytes = 64;

// The search line: F3 opens it (text input on) and, open, closes it and forgets its text; Enter
// closes it keeping its text; typing narrows the list, Backspace takes back a character. True
// while the line is open: then Enter and Backspace were its.
bool TakeSearchKeys() {
  if (Pressed(KeyF3)) {
    SongList.Searching = !SongList.Searching;
    if (SongList.Searching) {
      StartTextInput();
    } else {
      StopTextInput();
      SongList.Query.clear();
      RebuildSongList();
    }
    return true;
  }
  if (!SongList.Searching) return false;
  std::string typed(256, '\0');
  const int bytes = ReadTypedText(typed.data(), static_cast<int>(typed.size()));
  bool changed = false;
  if (bytes > 0 && SongList.Query.size() + bytes <= MaxQueryBytes) {
    SongList.Query.append(typed.data(), bytes);
    changed = true;
  }
  if (Pressed(KeyBackspace) && !SongList.Query.empty()) {
    // A whole character: its continuation bytes and the byte that starts it.
    std::string& query = SongList.Query;
    while (!query.empty() && (static_cast<unsigned char>(query.back()) & 0xC0) == 0x80) query.pop_back();
    if (!query.empty()) query.pop_back();
    changed = true;
  }
  if (changed) RebuildSongList();
  if (Pressed(KeyEnter)) {
    SongList.Searching = false;
    StopTextInput();
  }
  return true;
}

// F2 turns to the next order; Page Up and Page Down move to the pack before and the next.
void TakeListKeys() {
  if (Pressed(KeyF2)) {
    SongList.Order = static_cast<ListOrder>((static_cast<int>(SongList.Order) + 1) % static_cast<int>(ListOrder::Count));
    RebuildSongList();
  }
  const int at = ListPosition();
  if (Pressed(KeyPageDown)) MoveTo(NextPackPosition(at));
  else if (Pressed(KeyPageUp)) MoveTo(PreviousPackPosition(at));
}

// What the list shows beyond the specified screen, only once the player has asked for it: the
// order, the pack in a library, the search line.
void DrawListState() {
  const unsigned white = MakeColor(255, 255, 255);
  std::string label;
  const std::string pack = SongCatalogue.ListsAll ? PackOf(SongCursor) : "";
  if (!pack.empty()) label = "pack: " + Utf8ToCp932(pack);
  if (SongList.Order != ListOrder::Name)
    label += std::string(label.empty() ? "" : "   ") + "order: " + ListOrderName(SongList.Order);
  if (!label.empty()) DrawTextWithFont(322, 112, label.c_str(), white, FontSet.PlayTitleFont, 0, 0);
  if (SongList.Searching || !SongList.Query.empty()) {
    char count[32];
    std::snprintf(count, sizeof count, "   (%d)", ListedCount());
    const std::string line = "search: " + Utf8ToCp932(SongList.Query) + (SongList.Searching ? "_" : "") + count;
    DrawTextWithFont(24, 446, line.c_str(), white, FontSet.PlayTitleFont, 0, 0);
  }
}

}  // namespace

void UpdateSongWheel() {
  // The large title shows the song and difficulty as they were before this frame's keys.
  SongRecord& shown = CurrentSong();
  // In a long list a title comes near the cursor before it is fitted: it shows once it is.
  if (shown.TitleFontSize > 0 && ListPosition() >= 0)
    DrawFormatWithFont(37 + (261 - shown.TitleWidth) / 2, 170 + (135 - shown.TitleFontSize) / 2,
                       DifficultyColour(DifficultyCursor), shown.TitleFont, "%s", shown.Title.c_str());

  // Up and Down step through the list as it is shown (the catalogue's own order untouched).
  const int at = ListPosition();
  if (at > 0 && Pressed(KeyUp)) {
    MoveTo(at - 1);
  } else if (at >= 0 && at < ListedCount() - 1 && Pressed(KeyDown)) {
    MoveTo(at + 1);
  }

  const int c = ListPosition();
  for (const WheelRow& row : WheelRows) {
    const int song = c < 0 ? -1 : ListedSong(c + row.Offset);
    // The centre box is drawn even with no songs at all, showing the unfilled first record, or
    // saying that no song matches the search.
    if (song < 0 && row.Offset != 0) continue;
    SetBrightness(row.Brightness, row.Brightness, row.Brightness);
    DrawImage(row.BoxX, row.BoxY, ImageSet.SongBox, 1);
    const char* title = song >= 0 ? SongCatalogue.Records[song].Title.c_str()
                        : c < 0   ? "no song matches"
                                  : SongCatalogue.Records[SongCursor].Title.c_str();
    DrawFormatWithFont(row.BoxX + 20, row.BoxY + 7, MakeColor(255, 240, 200), FontSet.MainFont, "%s", title);
  }
  SetBrightness(255, 255, 255);
}

void DrawLevelNumbers() {
  const SongRecord& song = CurrentSong();
  DrawFormatWithFont(68, 322, DifficultyColour(Basic), FontSet.LevelFont, "%d", song.Levels[Basic]);
  DrawFormatWithFont(158, 322, DifficultyColour(Advanced), FontSet.LevelFont, "%d",
                     song.Levels[Advanced]);
  if (song.Levels[Extreme] == 10)
    DrawFormatWithFont(245, 325, DifficultyColour(Extreme), FontSet.LevelTenFont, "%d",
                       song.Levels[Extreme]);
  else
    DrawFormatWithFont(253, 322, DifficultyColour(Extreme), FontSet.LevelFont, "%d",
                       song.Levels[Extreme]);
}

void RunSelectScene() {
  DrawImage(0, 0, ImageSet.SelectBackground, 1);
  FillSongsRead();
  KeepSongListRead();
  RunSongDrops();
  const bool searching = TakeSearchKeys();
  TakeListKeys();
  TakeSelectOptionKeys();
  KeepTitlesNear(SongCursor);
  PlayPreview();
  UpdateSongWheel();
  const bool listed = ListPosition() >= 0;
  if (listed) {
    DrawLevelNumbers();
    DrawRecords();
  }
  DrawListState();
  DrawSelectPlayOptions();

  const int chosen = ChosenDifficulty();
  if (chosen != DifficultyCursor) {
    // A difficulty change ends the frame: Enter is not looked at.
    DifficultyCursor = PlayDifficulty = chosen;
    PlayLevel = CurrentSong().Levels[chosen];
    // An order by level or best score follows the difficulty.
    if (SongList.Order != ListOrder::Name) RebuildSongList();
    ForgetAskedBestPlay();
    DrawMarker();
    return;
  }
  PlayDifficulty = DifficultyCursor;
  PlayLevel = CurrentSong().Levels[DifficultyCursor];
  // The open search line takes Enter and Backspace; with nothing listed they do nothing.
  if (searching || !listed) {
    ForgetAskedBestPlay();
    DrawMarker();
    return;
  }
  if (Pressed(KeyEnter)) {
    ForgetAskedBestPlay();
    StopSound(CurrentSong().SoundHandle);
    // A library's song is read again for its play: one whose chart is gone now says so, silent.
    if (ReadSongNotes(SongCursor)) {
      FinishTitleFit(CurrentSong());
      PreparePlay(CurrentSong());
      SceneId = ScenePlay;
    }
  } else if (Pressed(KeyF4)) {
    ForgetAskedBestPlay();
    OpenPractice();
  } else if (Pressed(KeyBackspace)) {
    WatchBestPlay();
  } else {
    WatchAskedBestPlay();
  }
  // After Enter, which holds a library song's notes: the best is run before its play begins.
  if (PlayerSettings.Play.Pace == Pacemaker::Best) KeepBestPaceReady(SongCursor, DifficultyCursor);
  DrawMarker();
}
