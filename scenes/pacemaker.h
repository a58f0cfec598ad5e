// The pacemaker: beside the play's score, a target's score at the same play frame and how far
// the play is above or below it. The target is the chart's best play, its replay run again
// headless through the timeline's own rules, as its display showed its score frame by frame; or
// a rank's lowest score (S, A or B) times the share of the play's notes judged so far.
#pragma once
#include <vector>

#include "records/play_record.h"
#include "songs/play_rules.h"
#include "songs/song_record.h"

// The score a play's display showed, frame by frame: from Frames[i] on, Scores[i].
struct ScoreByFrame {
  std::vector<int> Frames;
  std::vector<int> Scores;
};
// The best play of song at difficulty run from its replay, its notes in the lanes of the replay's
// own lane order. False, nothing run, for a replay that can't be unpacked.
bool RunBestPlay(const SongRecord& song, int difficulty, const PlayReplay& best, ScoreByFrame& shown);
// The score shown in play frame `frame` (from 1): 0 before the first change; after the play's
// last frame, its last score.
int ScoreShownAt(const ScoreByFrame& shown, int frame);

// The target for a rank's pacemaker: its lowest score times judged of noteCount notes.
int RankTarget(Rank rank, int judged, int noteCount);

// With the pacemaker on the best: the best of song at difficulty made ready, its replay asked of
// the records keeper once and run when it comes, which needs the song's notes held (a library's
// are read for its play). Song select calls it each frame, after its keys, and so does a play (for
// a best not there when it began). A new best is asked for again; a replay the file can't give,
// or a damaged one, is said in one line on standard error, and the play shows nothing.
void KeepBestPaceReady(int song, int difficulty);
// Forgets the best run and asked for: as a fresh start has it.
void ForgetBestPace();
// A play frame's pacemaker, under the score, as the display shows the play's: the target and the
// difference ("BEST 412,000  -3,100"); "no best" where the chart has none; nothing while it is
// not known.
void DrawPacemaker();
