// A chart's key: what decides its score, the notes as a play meets them (the frame and lane of
// each, in order), hashed. A fixed title or level keeps the key; a changed note makes a new one.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

// The notes of one difficulty as a play meets them: NoteFrame and NoteLane of the play's slots.
struct ChartNotes {
  std::vector<int> Frames;
  std::vector<int> Lanes;
};

// SHA-256 over each note's frame then lane, each as 4 bytes little-endian two's complement, in
// slot order; 64 lowercase hex digits.
std::string ChartKeyOf(const int* frames, const int* lanes, int count);
inline std::string ChartKeyOf(const ChartNotes& notes) {
  return ChartKeyOf(notes.Frames.data(), notes.Lanes.data(),
                    static_cast<int>(std::min(notes.Frames.size(), notes.Lanes.size())));
}

// The notes packed for the records (a few bytes a note) and back. Unpacking refuses (false) a
// blob that is cut short, has trailing bytes or holds more than maxNotes notes.
std::string PackNotes(const ChartNotes& notes);
bool UnpackNotes(const std::string& blob, ChartNotes& notes, int maxNotes);
