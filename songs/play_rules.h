// The rules of a play in one place: lanes and their keys, the game's own keys, the timeline of
// frames, how far a note falls, the grade for a height, the points for a grade and the rank of a
// score. Pure constants and functions; the play, autoplay, the chart checks, the MIDI importer
// and the settings all take their numbers from here.
#pragma once
#include <climits>
#include <cmath>

// Lanes are numbered 1 to 9; tables by lane are indexed by lane - 1.
constexpr int LaneCount = 9;
constexpr bool LaneExists(int lane) { return lane >= 1 && lane <= LaneCount; }

// Keys are DirectInput key codes: a key's place on the keyboard, whatever its layout.
// The lanes' keys unless the player chose others: S D F G Space H J K L.
constexpr int DefaultLaneKeys[LaneCount] = {0x1F, 0x20, 0x21, 0x22, 0x39, 0x23, 0x24, 0x25, 0x26};

// The game's own keys, which no lane can take.
constexpr int KeyEsc = 0x01;        // quits at any moment
constexpr int KeyEnter = 0x1C;      // opens, plays, goes back
constexpr int KeyBackspace = 0x0E;  // back, on the options and calibration screens
constexpr int KeyF1 = 0x3B;         // the options, from the title
constexpr int KeyF2 = 0x3C;         // a play started again; on song select, the list's next order
constexpr int KeyF4 = 0x3E;         // on song select, practice for the song and difficulty
constexpr int KeyF11 = 0x57;        // fullscreen, taken by the platform before the game sees it
constexpr int KeyUp = 0xC8;
constexpr int KeyLeft = 0xCB;
constexpr int KeyRight = 0xCD;
constexpr int KeyDown = 0xD0;
constexpr int GameKeys[] = {KeyEsc,  KeyEnter,     KeyUp, KeyLeft, KeyRight,
                            KeyDown, KeyBackspace, KeyF1, KeyF2,   KeyF4, KeyF11};
// Song select's own keys besides those: they act there only, where lane keys do nothing, so a
// lane may have one of them.
constexpr int KeyF3 = 0x3D;        // the search line, opened and closed
constexpr int KeyPageUp = 0xC9;    // the pack before
constexpr int KeyPageDown = 0xD1;  // the next pack
constexpr int KeyF5 = 0x3F;        // a slower scroll speed
constexpr int KeyF6 = 0x40;        // a faster scroll speed
constexpr int KeyF7 = 0x41;        // the next lane order: off, mirror, random, S-random

// The play's timeline counts frames, 60 a second. A chart time in seconds is the frame
// floor(t x 60 + 0.5), halves up; a time with no frame in range (huge, infinite, not a number)
// gives the lowest frame, which never spawns.
constexpr int FramesPerSecond = 60;
inline int FrameOfTime(double seconds) {
  const double frame = std::floor(seconds * FramesPerSecond + 0.5);
  if (!(frame >= INT_MIN && frame <= INT_MAX)) return INT_MIN;
  return static_cast<int>(frame);
}

// A note spawns at height 0 and falls NoteStep pixels in every frame after the one it spawned
// in; it is graded at the height it has reached. Past LossHeight it is lost as a miss.
constexpr int NoteStep = 4;
constexpr int LossHeight = 398;
constexpr int NoteHeightAfter(int frames) { return NoteStep * frames; }

// Grades by height: PERFECT at 372 to 383, GOOD at 357 to LossHeight outside that.
enum Grade { GradeNone = 0, GradePerfect = 1, GradeGood = 2 };
constexpr int PerfectTop = 372;
constexpr int PerfectBottom = 383;
constexpr int GoodTop = 357;
constexpr int GoodBottom = LossHeight;
constexpr Grade GradeOfHeight(int y) {
  if (y >= PerfectTop && y <= PerfectBottom) return GradePerfect;
  if (y >= GoodTop && y <= GoodBottom) return GradeGood;
  return GradeNone;
}

// The frames after spawning at which a press is in the middle of the PERFECT window (376 px).
constexpr int PerfectMiddleFrames = 94;
static_assert(GradeOfHeight(NoteHeightAfter(PerfectMiddleFrames - 1)) == GradePerfect &&
              GradeOfHeight(NoteHeightAfter(PerfectMiddleFrames + 1)) == GradePerfect);
constexpr double PerfectMiddleMs = PerfectMiddleFrames * 1000.0 / FramesPerSecond;

// A play's notes share 1,000,000 points: a PERFECT earns a note's share, a GOOD 70% of it.
// noteCount is at least 1 wherever a note is graded.
constexpr int MaxScore = 1000000;
constexpr int PointsFor(Grade grade, int noteCount) {
  const int perNote = MaxScore / noteCount;
  return grade == GradePerfect ? perNote : grade == GradeGood ? static_cast<int>(perNote * 0.7) : 0;
}

// The rank of a score: S from 900000, A from 750000, B from 500000, else C.
enum Rank { RankS, RankA, RankB, RankC };
constexpr int RankLowestScore[] = {900000, 750000, 500000, 0};  // by Rank
constexpr Rank RankOfScore(int score) {
  return score >= RankLowestScore[RankS] ? RankS
         : score >= RankLowestScore[RankA] ? RankA
         : score >= RankLowestScore[RankB] ? RankB
                                           : RankC;
}
// The rank's letter, "S" to "C", as the records and the tools write it.
constexpr const char* RankLetter(int score) {
  constexpr const char* letters[] = {"S", "A", "B", "C"};
  return letters[RankOfScore(score)];
}
