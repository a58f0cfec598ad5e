// Calibrating the sound offset: a metronome clicks at 120 BPM, the player taps any lane key with
// it, and the median of the taps' errors is offered as the offset.
#pragma once
#include <vector>

// The metronome: a sound in the game folder whose clicks lie CalibrationBeatMs apart, the first
// CalibrationFirstClickMs into it, CalibrationClicks in all; it starts again when it ends.
inline constexpr char MetronomeFile[] = "sound/metronome.mp3";
constexpr int CalibrationBeatMs = 500;
constexpr int CalibrationFirstClickMs = 500;
constexpr int CalibrationClicks = 40;
// Taps needed before an offset is offered; the median is taken of the latest CalibrationKeptTaps.
constexpr int CalibrationTapsNeeded = 16;
constexpr int CalibrationKeptTaps = 64;

// Shows the calibration from the next frame, with no taps yet.
void OpenCalibration();
// One frame of it: taps, the clicks, and Enter taking the offset (F1 or Backspace: back without).
void RunCalibrationScene();

// Each tap's error in ms, latest last: positive when the tap came after its click.
const std::vector<int>& CalibrationErrors();
// The median of errors, rounded half away from 0 between two middle values; 0 for none.
int MedianMs(std::vector<int> errors);
