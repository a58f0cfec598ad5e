// What the screens keep in the records and read from them: each song's chart keys, the play that
// just ended (saved, with its replay), and the best it was measured against.
#pragma once
#include <string>
#include <vector>

#include "records/chart_key.h"
#include "records/play_record.h"
#include "records/replay_code.h"
#include "songs/song_record.h"

// The notes of a song's difficulty as its play meets them: what PreparePlay makes of the chart.
ChartNotes NotesOfSong(const SongRecord& song, int difficulty);

// Takes a song's chart keys from its notes as the catalogue reads it (BuildCatalogue's
// ChartRead), for a catalogue that forgets the notes of the songs it lists.
void TakeChartKeys(int song, const SongRecord& record);
// Works out the chart keys of every song whose keys were not taken as it was read, and starts
// keeping records in the player's records file (RecordsPath), read in the background. Safe to
// call again after StopPlayRecords.
void StartPlayRecords();
// Saves what is still queued and stops; then no chart has a key or a best, and plays are kept
// nowhere.
void StopPlayRecords();
// The chart key of a song of the catalogue at a difficulty; "" out of range or before start.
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
