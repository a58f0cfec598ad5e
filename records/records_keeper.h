// The game's records, kept off the frame loop's thread: the file is opened, checked and read in
// the background, plays are saved and replays read in the background, and the screens ask for
// what is known now.
#pragma once
#include <string>

#include "records/chart_key.h"
#include "records/play_record.h"

// Opens the records at path on the keeper's own thread and reads the best play and the last
// played time of every chart they hold; returns at once. path "" keeps no records (a notice says
// so). A keeper already running is stopped first.
void StartRecordsKeeper(const std::string& path);
// Saves what is queued (waiting for it) and ends the thread; then no best is known. Safe to call
// when not started.
void StopRecordsKeeper();

// The best score of a chart as known now; -1 where there is none (yet): while the file is still
// being read (unless a play of the chart was kept meanwhile), or where the chart has no play.
int KnownBestScore(const std::string& chartKey);
// The lane order the best play of a chart (as KnownBestScore knows it) was played with; off where
// there is none.
LaneOrder KnownBestLanes(const std::string& chartKey);
// The PlayedAt of a chart's newest play as known now (the latest); "" where there is none (yet).
std::string KnownLastPlayed(const std::string& chartKey);

// Queues a finished play to be saved (a play without PlayedAt is given now) and makes it known at
// once: to KnownLastPlayed (unless its time is before the newest known, a clock set back), and to
// KnownBestScore where it beats the best, its replay then at hand; returns a ticket for
// SaveOutcome.
int KeepPlay(PlayRecord play, ChartNotes notes);
enum class SaveState { Pending, Saved, NotSaved };
SaveState SaveOutcome(int ticket);

enum class ReplayLoad { NoBest, Loading, Ready, Failed };
// The replay of a chart's best play as known now, to watch it: Ready with replay at once where
// the best was kept in this run; else the keeper's thread reads it from the file, before the plays
// waiting to be saved. Loading until then: ask again for the same chart (a frame later) for Ready,
// or Failed where the file can't give it (one line on standard error says why). Asking for
// another chart forgets the one asked before. NoBest where the chart has no best known.
ReplayLoad AskBestReplay(const std::string& chartKey, PlayReplay& replay);

// Waits until the file has been read, every queued play has been saved or has failed, and a
// replay asked for has been read or has failed (tests, shutdown).
void WaitForRecords();

// The one line the player should read on song select ("" for none): the records were damaged and
// set aside, are a newer game's and read only, or can't be kept.
std::string RecordsNotice();
