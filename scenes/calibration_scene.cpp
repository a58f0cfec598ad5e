// The calibration screen. A tap is timed by the clock of the frame that reads it, as a play
// grades notes by the frame, so the offset found puts the song's sound where the play hears it.
#include "scenes/calibration_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/judgement.h"
#include "scenes/options_scene.h"
#include "settings/settings.h"

namespace {

int Metronome = 0;  // -1: the file is missing or broken
bool Clicking = false;
double StartedAt = 0;
std::vector<int> Errors;

std::string Signed(int ms) { return (ms > 0 ? "+" : "") + std::to_string(ms) + " ms"; }

// The error of a tap at elapsed ms into the metronome, against its nearest click; false for a
// tap nearer no click of the sound.
bool TapError(double elapsed, int& error) {
  const double click = std::round((elapsed - CalibrationFirstClickMs) / CalibrationBeatMs);
  if (click < 0 || click >= CalibrationClicks) return false;
  error = static_cast<int>(std::lround(elapsed - CalibrationFirstClickMs - click * CalibrationBeatMs));
  return true;
}

bool LaneKeyPressed() {
  return std::any_of(std::begin(LaneKey), std::end(LaneKey),
                     [](int key) { return key > 0 && key < 256 && KeyHoldTable[key] == 1; });
}

void Leave(bool offsetTaken) {
  if (Metronome > 0) StopSound(Metronome);
  Clicking = false;
  ReturnFromCalibration(offsetTaken);
}

void Draw() {
  DrawOptionsBackground();
  const unsigned white = MakeColor(255, 255, 255);
  const unsigned chosen = MakeColor(126, 206, 244);
  const int font = FontSet.CounterFont;
  DrawTextWithFont(44, 84, "Calibrate the sound offset", chosen, font, 0, 0);
  if (Metronome == -1) {
    DrawFormatWithFont(44, 132, white, font, "%s is missing.", MetronomeFile);
    return;
  }
  DrawTextWithFont(44, 132, "Tap any lane key with each click.", white, font, 0, 0);
  const int taps = static_cast<int>(Errors.size());
  DrawFormatWithFont(44, 180, white, font, "Taps: %d", taps);
  // The latest eight, oldest first.
  const int shown = std::min(taps, 8);
  for (int i = 0; i < shown; ++i)
    DrawFormatWithFont(44 + 70 * i, 216, white, FontSet.PlayTitleFont, "%s",
                       Signed(Errors[taps - shown + i]).c_str());
  if (taps < CalibrationTapsNeeded) {
    DrawFormatWithFont(44, 256, white, font, "%d more taps, then Enter takes the median.",
                       CalibrationTapsNeeded - taps);
  } else {
    const int median = MedianMs(Errors);
    DrawFormatWithFont(44, 256, chosen, font, "Median: %s", Signed(median).c_str());
    DrawFormatWithFont(44, 312, white, font, "Enter: take it as the sound offset (%s).",
                       Signed(std::clamp(median, MinSoundOffset, MaxSoundOffset)).c_str());
    // Why: the clicks are timed from when the game's own buffer hands them on.
    DrawFormatWithFont(44, 350, white, FontSet.PlayTitleFont, "%s",
                       ("You tap " + std::to_string(std::abs(median)) + " ms" + (median < 0 ? " before" : " after") +
                        " the clicks leave the game: the sound server's and the device's delay, and your own.")
                           .c_str());
  }
  DrawTextWithFont(44, 424, "Backspace: back without a change", white, FontSet.PlayTitleFont, 0, 0);
}

}  // namespace

void OpenCalibration() {
  // Loaded when first needed, and again where the last try failed (the player may have put the
  // file back) or the platform no longer knows the sound.
  if (Metronome <= 0 || SoundIsPlaying(Metronome) == -1) Metronome = LoadSoundFile(MetronomeFile, 3, -1);
  Errors.clear();
  Clicking = false;
  SceneId = SceneCalibration;
}

void RunCalibrationScene() {
  if (KeyHoldTable[KeyBackspace] == 1 || KeyHoldTable[KeyF1] == 1) return Leave(false);
  if (Metronome != -1) {
    const int now = NowMilliseconds();
    // Again from the start whenever it has ended.
    if (!Clicking || SoundIsPlaying(Metronome) == 0) {
      StartSound(Metronome, 1, 1);
      StartedAt = now;
      Clicking = true;
    }
    // The clicks are timed from when the start is really heard, as a play's song is kept: the
    // offset found is then the device's own latency (and the server's where it can't be asked),
    // and the player's own.
    if (const int heard = SoundStartHeardAt(Metronome); heard >= 0) StartedAt = heard;
    int error;
    if (LaneKeyPressed() && TapError(MillisecondsSince(StartedAt, now), error)) {
      Errors.push_back(error);
      if (static_cast<int>(Errors.size()) > CalibrationKeptTaps) Errors.erase(Errors.begin());
    }
    if (KeyHoldTable[KeyEnter] == 1 && static_cast<int>(Errors.size()) >= CalibrationTapsNeeded) {
      PlayerSettings.Controls.SoundOffset = std::clamp(MedianMs(Errors), MinSoundOffset, MaxSoundOffset);
      return Leave(true);
    }
  }
  Draw();
}

const std::vector<int>& CalibrationErrors() { return Errors; }

int MedianMs(std::vector<int> errors) {
  if (errors.empty()) return 0;
  std::sort(errors.begin(), errors.end());
  const size_t middle = errors.size() / 2;
  if (errors.size() % 2) return errors[middle];
  return static_cast<int>(std::lround((errors[middle - 1] + errors[middle]) / 2.0));
}
