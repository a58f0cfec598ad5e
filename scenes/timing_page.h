// The result screen's second page: how early or late the play's grades were pressed, as a
// histogram on fixed axes with the PERFECT and GOOD windows, the early and late counts, the mean
// and the spread, the misses apart, and the errors over the song. Up applies the mean error to
// the sound offset.
#pragma once

// The fixed axis: errors from -TimingAxisMs to +TimingAxisMs, in bins of TimingBinMs.
constexpr int TimingAxisMs = 100;
constexpr int TimingBinMs = 5;

// Draws the page for the play in PlayState and PlayTiming.
void DrawTimingPage();
// The sound offset with the play's mean error added, within the offset's range.
int OffsetWithMeanError();
// Sets the sound offset to OffsetWithMeanError and writes the settings file; once a play (false
// when already done, or the play has no grade).
bool ApplyMeanErrorToOffset();
// A new play's page: the offset not yet applied.
void ResetTimingPage();
