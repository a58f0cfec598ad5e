// Adding songs to a game folder: each audio file copied as it is into music/ (a MIDI file's
// sound rendered), its chart written into txt/, both under one safe name no song has yet;
// nothing overwritten, nothing half-written left behind. The chart tool's add and a drop on the
// game's window both add songs through here.
#pragma once
#include <atomic>
#include <string>
#include <vector>

enum class AddOutcome { Added, Skipped, Failed };

struct AddedSong {
  AddOutcome Outcome = AddOutcome::Failed;
  std::string Name;  // Added: the name under txt/ and music/, without extension; Skipped: the
                     // song already in the folder with the same sound
  std::string Why;   // Skipped or Failed: one line saying why
};

// The files that paths name: each file as it is, each folder walked (hidden names passed over)
// for the files the adder takes, in name order; at most most files. What can't be read or
// walked gets one line in problems.
std::vector<std::string> SongFilesIn(const std::vector<std::string>& paths, size_t most,
                                     std::vector<std::string>& problems);

// Adds the song of one file to gameFolder (txt/ and music/ made where missing). Safe to call for
// several files at once on one folder. stop, when given and set: gives up soon, as Failed, and
// leaves nothing behind.
AddedSong AddSongFile(const std::string& gameFolder, const std::string& file,
                      const std::atomic<bool>* stop = nullptr);
