// Adding songs to a game folder: each audio file copied as it is into music/ (a MIDI file's
// sound rendered), its chart written into txt/, both under one safe name no song has yet;
// nothing overwritten, nothing half-written left behind. The chart tool's add and a drop on the
// game's window both add songs through here.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "charting/audio_import.h"

enum class AddOutcome { Added, Skipped, Failed };

struct AddedSong {
  AddOutcome Outcome = AddOutcome::Failed;
  std::string Name;  // Added: the name under txt/ and music/, without extension; Skipped: the
                     // song already in the folder with the same sound ("" where the same file
                     // is being added at this moment)
  std::string Why;   // Skipped or Failed: one line saying why, without the file's name
};

// The most files one add takes, however many a folder holds.
inline constexpr size_t MostFilesAdded = 100000;

// Whether name ends as a song file the adder takes: .mp3 .ogg .opus .flac .wav .mid .midi,
// letter case aside.
bool IsSongFileName(const std::string& name);

// The files that paths name: each file as it is, each folder walked (links followed, each folder
// once, hidden names passed over) for the files IsSongFileName takes, in name order; no file
// twice; at most most files. What can't be read or walked, and a walk cut at most, gets one line
// in problems.
std::vector<std::string> SongFilesIn(const std::vector<std::string>& paths, size_t most,
                                     std::vector<std::string>& problems);

// What makes an audio file's chart: ImportAudioChart, or a stand-in a test gives.
using AudioChartMaker = std::string (*)(const std::string& path, const AudioImportOptions& options,
                                        std::string& error, std::vector<std::string>* report);

// Adds the song of one file to gameFolder (txt/ and music/ made where missing): music/NAME.EXT
// first (the file's own bytes; a MIDI file's sound rendered as FLAC, the MIDI file kept beside it
// as music/.NAME.mid), then txt/NAME.txt, so a game reading the folder meanwhile sees the whole
// song or none of it. NAME comes from the tags' title (else the file's name), made safe; a name
// any song has gets "-2", "-3" ... The same content as a song of the folder is Skipped. Safe to
// call for several files at once on one folder, also from several processes. stop, when given and
// set: gives up soon, as Failed. A Failed add leaves nothing behind.
AddedSong AddSongFile(const std::string& gameFolder, const std::string& file,
                      const std::atomic<bool>* stop = nullptr,
                      AudioChartMaker makeAudioChart = ImportAudioChart);
