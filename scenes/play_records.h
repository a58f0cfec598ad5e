// What the screens keep in the records and read from them: each song's chart keys, the play that
// just ended (saved, with its replay), and the best it was measured against.
#pragma once
#include <string>
#include <vector>

#include "records/chart_key.h"
#include "records/play_record.h"
#include "records/replay_code.h"
#include "songs/song_record.h"

// Starts keeping records in the player's records file (RecordsPath), the bests of every chart
// read in the background. Safe to call again after StopPlayRecords.
void StartPlayRecords();
// Saves what is still queued and stops; then no chart has a best, and plays are kept nowhere.
void StopPlayRecords();
// The chart key of a song of the catalogue at a difficulty (its record's, made as its chart was
// read); "" out of range or before its chart is read.
const std::string& SongChartKey(int song, int difficulty);

// The play that just ended, as the result screen shows it.
struct FinishedPlay {
  int BestBefore = -1;    // the chart's best score before this play; -1: none known
  bool NewRecord = false; // this play's score is above BestBefore (or the chart's first play)
  int SaveTicket = 0;     // KeepPlay's ticket for the play's save; 0: records are not kept
  int Frames = 0;         // the play frame that ended the play
  std::vector<LaneEvent> Events;  // its presses and releases, to watch it again
};
extern FinishedPlay LastPlay;

// Keeps the play that ended in this frame: its record queued to be saved, LastPlay filled. The
// song is the one at SongCursor, at PlayDifficulty.
void KeepFinishedPlay();
// As KeepFinishedPlay for a practice play, which is kept nowhere and is never a best: LastPlay
// says the chart's best as it stands, never NEW RECORD, and holds the play to watch again.
void ShowFinishedPractice();
