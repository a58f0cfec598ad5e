// Adding songs to a game folder: each audio file copied as it is into music/ (a MIDI file's
// sound rendered), its chart written into txt/, both under one safe name no song has yet, at the
// top or in a pack; nothing overwritten, nothing half-written left behind. The chart tool's add
// and import and a drop on the game's window all add songs through here.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "charting/audio_import.h"

enum class AddOutcome { Added, Skipped, Failed };

struct AddedSong {
  AddOutcome Outcome = AddOutcome::Failed;
  std::string Name;  // Added: the name under txt/ and music/, without extension ("PACK/NAME" in
                     // a pack); Skipped: the song already in the folder with the same sound (""
                     // where the same file is being added at this moment)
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
// The same walk for the files whose names takes takes.
std::vector<std::string> FilesIn(const std::vector<std::string>& paths, bool (*takes)(const std::string& name),
                                 size_t most, std::vector<std::string>& problems);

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

// A song whose chart is made already (another game's charts converted), with its sound: a file
// copied as it is, or one that MakeSound writes.
struct MadeSong {
  std::string Pack;       // the pack's folder in txt/ and music/ (a safe name), or "" for the top
  std::string Title;      // UTF-8: NAME is made of it as AddSongFile makes it
  std::string Chart;      // the chart file's text
  std::string SoundFile;  // the sound copied as it is, its extension kept (one the game plays)
  // Where SoundFile is "": writes the sound as a new file at path, which ends in SoundExtension;
  // false with one line in error, leaving nothing.
  std::function<bool(const std::string& path, std::string& error)> MakeSound;
  std::string SoundExtension = ".flac";
};

// Adds song to gameFolder as AddSongFile adds a file (the folders made, the sound first, the
// chart last, under a name no song of the pack has). A song of the pack with the same chart text
// and the same sound bytes is Skipped; a made sound is made for that only where the chart is
// the same. stop, when given and set: gives up soon, as Failed.
AddedSong AddMadeSong(const std::string& gameFolder, const MadeSong& song, const std::atomic<bool>* stop = nullptr);
