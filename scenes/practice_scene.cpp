// The practice screen: its choices, the density picture, and the stretched sound made on a
// thread of its own while the frames go on.
#include "scenes/practice_scene.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "charting/stretch_cache.h"
#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/play_state.h"
#include "scenes/select_scene.h"
#include "scenes/title_fit.h"
#include "songs/catalogue.h"
#include "songs/play_rules.h"
#include "songs/song_sound.h"

namespace {

// Lets the player choose a part of a song's chart, a rate and pitch handling, then has the
// stretched sound made on a worker thread and starts the practice play with it. All of it runs on
// one state, Shown: OpenPractice fills it, and RunPracticeScene reads the keys or polls the worker
// once a frame. While Shown.Made is set the choices can't change, so the part played matches the
// sound made for it. The worker is handed its own Making and copied values, and must be joined
// before another starts.
constexpr int KeyLeftShift = 0x2A;
constexpr int KeyRightShift = 0x36;
constexpr int DensityBins = 120;
// Rows is the count of the rows, 5, by which the cursor wraps, so it stays last. A new row needs
// its case in Change and its line in Draw.
enum Row { RowStart, RowEnd, RowRate, RowPitch, RowLoop, Rows };

// The making of one stretched sound: shared with its thread, which sets Done last.
struct Making {
  std::atomic<double> Progress{0};
  std::atomic<bool> Stop{false};
  std::atomic<bool> Done{false};
  // Made, Path and Error are plain fields: the frame thread reads them only after it has seen Done
  // and joined the worker.
  bool Made = false;
  std::string Path;
  std::string Error;
};

struct Screen {
  // A making under way when the game quits is stopped and waited for.
  ~Screen() {
    if (Made) Made->Stop = true;
    // Destroying a thread that is still joinable ends the program, so the join can't be left out.
    if (Worker.joinable()) Worker.join();
  }

  PracticeChoice Choice;
  bool KeepPitch = true;
  int Row = RowStart;
  double SongMs = 0;           // the last note's time and a lead-out: the picture's width
  std::vector<double> Density; // notes a second, DensityBins of them
  std::string Line;
  std::string ChartKey;        // the chart the choice was made for
  // Set from StartMaking until TakeMadeSound; being non-null is what marks a making under way.
  std::shared_ptr<Making> Made;
  std::thread Worker;
};
Screen Shown;

// The hold count is 1 only in the first frame of a press, so a key held down acts once.
bool Pressed(int key) { return KeyHoldTable[key] == 1; }

// What went wrong, on the screen and in a line on standard error.
void Say(const std::string& line) {
  Shown.Line = line;
  std::fprintf(stderr, "korundel: practice: %s\n", line.c_str());
}

void StartMaking(const SongRecord& song) {
  // The worker's lambda holds its own reference, so the Making outlives the moment TakeMadeSound
  // empties Shown.Made. Path, rate and pitch are copied here, and the worker reads nothing from
  // Shown.
  auto making = std::make_shared<Making>();
  const std::string songPath = FindSongSound("music/" + song.BaseName);
  const double rate = Shown.Choice.Rate;
  const bool keepPitch = Shown.KeepPitch;
  Shown.Made = making;
  Shown.Worker = std::thread([making, songPath, rate, keepPitch] {
    making->Made = StretchedSound(StretchCacheFolder(), StretchCacheBytes, songPath, rate, keepPitch,
                                  [&making](double done) { making->Progress = done; }, &making->Stop,
                                  making->Path, making->Error);
    making->Done = true;
  });
}

// The sound made (or not): the play begins, or the screen says why not.
void TakeMadeSound() {
  // Done is already set, so the join hardly waits. It leaves Worker free to be assigned again,
  // which would end the program if it were still joinable.
  Shown.Worker.join();
  const std::shared_ptr<Making> making = std::move(Shown.Made);
  // A cancel wins even when the sound was finished before the worker noticed it.
  if (making->Stop) return;
  if (!making->Made) {
    Say(making->Error);
    return;
  }
  SongRecord& song = SongCatalogue.Records[SongCursor];
  if (!ReadSongNotes(SongCursor)) {
    Say("the chart can't be read");
    return;
  }
  // The part is worked out again because the notes have just been read anew since Play checked
  // them.
  const PracticePart part = PracticePartOf(song, PlayDifficulty, Shown.Choice);
  if (part.Problem) {
    Say(part.Problem);
    return;
  }
  if (Practice.SoundHandle > 0) DeleteSound(Practice.SoundHandle);
  const int sound = LoadSoundFile(making->Path.c_str(), 1, -1);
  if (sound <= 0) {
    Say(making->Path + " can't be played");
    return;
  }
  // From here on nothing can turn back to the screen: each check that returns early stands above,
  // before the scene changes.
  StopSound(song.SoundHandle);
  FinishTitleFit(song);
  PreparePracticePlay(song, part, sound);
  AwaitingFirstPlayFrame = true;
  MusicStarted = false;
  SceneId = ScenePlay;
}

void Play() {
  const SongRecord& song = SongCatalogue.Records[SongCursor];
  // Checked before the making starts, so a part that can't be played is refused without waiting
  // for its sound.
  const PracticePart part = PracticePartOf(song, PlayDifficulty, Shown.Choice);
  if (part.Problem) {
    Say(part.Problem);
    return;
  }
  Shown.Line.clear();
  StartMaking(song);
}

void Change(int by, bool fine) {
  PracticeChoice& c = Shown.Choice;
  const double step = by * (fine ? PracticeFineStepMs : PracticePointStepMs);
  switch (Shown.Row) {
    case RowStart: c.StartMs = std::clamp(c.StartMs + step, 0.0, Shown.SongMs); break;
    case RowEnd: c.EndMs = std::clamp(c.EndMs + step, 0.0, Shown.SongMs); break;
    case RowRate: {
      // The rate is first rounded to a whole number of steps, then moved by one, so repeated
      // presses don't pile up rounding errors. Shift makes no difference here.
      const double steps = std::round(c.Rate / RateStep) + by;
      c.Rate = std::clamp(steps * RateStep, SlowestRate, FastestRate);
      break;
    }
    case RowPitch: Shown.KeepPitch = !Shown.KeepPitch; break;
    case RowLoop: c.Loop = !c.Loop; break;
  }
  Shown.Line.clear();
}

void Draw() {
  const unsigned white = MakeColor(255, 255, 255), chosen = MakeColor(255, 241, 0);
  const int font = FontSet.PlayTitleFont;
  const SongRecord& song = SongCatalogue.Records[SongCursor];
  DrawTextWithFont(40, 30, "PRACTICE", MakeColor(90, 200, 255), FontSet.MainFont, 0, 0);
  DrawTextWithFont(40, 64, song.Title.c_str(), white, font, 0, 0);
  const PracticeChoice& c = Shown.Choice;
  const auto colour = [&](int row) { return Shown.Row == row ? chosen : white; };
  DrawFormatWithFont(40, 100, colour(RowStart), font, "start  %.1f s", c.StartMs / 1000);
  DrawFormatWithFont(40, 124, colour(RowEnd), font, "end    %.1f s", c.EndMs / 1000);
  DrawFormatWithFont(40, 148, colour(RowRate), font, "rate   %.2fx", c.Rate);
  DrawFormatWithFont(40, 172, colour(RowPitch), font, "keep pitch  %s", Shown.KeepPitch ? "on" : "off");
  DrawFormatWithFont(40, 196, colour(RowLoop), font, "loop   %s", c.Loop ? "on" : "off");

  // The density picture: notes a second over the song, the part lit.
  constexpr int left = 40, bottom = 330, width = 2 * DensityBins, tallest = 90;
  // At least 1, so a chart without notes doesn't divide by zero and a sparse one isn't drawn at
  // full height: with a peak of 0.5 notes a second the tallest bar is 45 of 90 pixels.
  const double most = std::max(1.0, *std::max_element(Shown.Density.begin(), Shown.Density.end()));
  for (int bin = 0; bin < static_cast<int>(Shown.Density.size()); ++bin) {
    const double binStart = Shown.SongMs * bin / DensityBins;
    // A bin is lit when it overlaps the part at all. With SongMs 120000 a bin spans 1000 ms: for a
    // part from 1500 to 3000, bins 1 and 2 are lit, and bin 3, which starts at 3000, is not.
    const bool inPart = binStart + Shown.SongMs / DensityBins > c.StartMs && binStart < c.EndMs;
    const int height = static_cast<int>(std::lround(tallest * Shown.Density[bin] / most));
    if (height > 0)
      DrawBox(left + 2 * bin, bottom - height, 2, height, inPart ? MakeColor(90, 200, 255) : MakeColor(110, 110, 110));
  }
  DrawBox(left, bottom, width, 1, white);

  if (Shown.Made) {
    DrawFormatWithFont(40, 360, white, font, Shown.Made->Stop ? "cancelling..." : "making the sound at %.2fx: %d%%",
                       c.Rate, static_cast<int>(100 * Shown.Made->Progress));
    DrawTextWithFont(40, 454, "Backspace: cancel", white, font, 0, 0);
  } else {
    if (!Shown.Line.empty()) DrawTextWithFont(40, 360, Shown.Line.c_str(), MakeColor(231, 46, 40), font, 0, 0);
    DrawTextWithFont(40, 430, "Up/Down: choose  Left/Right: change (Shift: 0.1 s)", white, font, 0, 0);
    DrawTextWithFont(40, 454, "Enter: play  Backspace: back", white, font, 0, 0);
  }
}

}  // namespace

void OpenPractice() {
  StopSound(SongCatalogue.Records[SongCursor].SoundHandle);
  // SceneId is still unchanged here, so a song whose notes can't be read leaves the player on the
  // screen they came from.
  if (!ReadSongNotes(SongCursor)) return;
  const SongRecord& song = SongCatalogue.Records[SongCursor];
  PlayDifficulty = DifficultyCursor;
  const int count = std::clamp(song.ChartCounts[PlayDifficulty], 0, MaxChartNotes);
  std::vector<double> noteMs(count);
  double last = 0;
  for (int i = 0; i < count; ++i) {
    noteMs[i] = song.ChartTimes[PlayDifficulty][i] * 1000;
    // A time that isn't finite is kept out of the song's length, which scales the picture and
    // bounds both points.
    if (std::isfinite(noteMs[i])) last = std::max(last, noteMs[i]);
  }
  Shown.SongMs = last + PracticeLeadInMs;
  Shown.Density = NoteDensity(noteMs, Shown.SongMs, DensityBins);
  const std::string& key = song.ChartKeys[PlayDifficulty];
  // Opening the same chart again keeps its choice. A chart with an empty key can't be told from
  // another, so it starts afresh each time.
  if (key.empty() || key != Shown.ChartKey) {
    Shown.ChartKey = key;
    Shown.Choice = {0, Shown.SongMs, 1, false};
    Shown.KeepPitch = true;
  }
  Shown.Row = RowStart;
  Shown.Line.clear();
  SceneId = ScenePractice;
}

// With the key empty, the comparison in OpenPractice fails for whichever chart comes next.
void ForgetPracticeChoice() { Shown.ChartKey.clear(); }

void RunPracticeScene() {
  DrawImage(0, 0, ImageSet.SelectBackground, 1);
  if (Shown.Made) {
    // During a making only its end and Backspace are looked at. Stop is just a request: the screen
    // stays in this branch until the worker sets Done.
    if (Shown.Made->Done) TakeMadeSound();
    else if (Pressed(KeyBackspace)) Shown.Made->Stop = true;
  } else if (Pressed(KeyBackspace)) {
    AwaitingFirstPlayFrame = true;
    SceneId = SceneSelect;
  } else if (Pressed(KeyEnter)) {
    Play();
  } else {
    const bool fine = KeyHoldTable[KeyLeftShift] > 0 || KeyHoldTable[KeyRightShift] > 0;
    // Adding Rows before the remainder keeps the result from going negative: from row 0, (0 + 5 -
    // 1) % 5 gives 4, the last row.
    if (Pressed(KeyUp)) Shown.Row = (Shown.Row + Rows - 1) % Rows;
    if (Pressed(KeyDown)) Shown.Row = (Shown.Row + 1) % Rows;
    if (Pressed(KeyLeft)) Change(-1, fine);
    if (Pressed(KeyRight)) Change(1, fine);
  }
  // The scene may have changed above, to the play or back to song select; then this screen's text
  // is no longer drawn.
  if (SceneId == ScenePractice) Draw();
}

const PracticeChoice& PracticeChosen() { return Shown.Choice; }
bool PracticeKeepsPitch() { return Shown.KeepPitch; }
const std::string& PracticeLine() { return Shown.Line; }
bool PracticeMakingSound() { return Shown.Made != nullptr; }
