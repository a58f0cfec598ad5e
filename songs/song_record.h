// One song of the catalogue: its chart stream, sound, title, title font and the chart's tables.
#pragma once
#include <string>

#include <vector>

constexpr int MaxChartNotes = 600;  // entries kept per difficulty

enum Difficulty { Basic = 0, Advanced = 1, Extreme = 2 };

// One difficulty's column of a chart's table: MaxChartNotes entries, every one 0 until written,
// but held only as far as entries were written, so that a long song list that forgets its songs'
// notes (Forget) costs next to nothing per song. An index past MaxChartNotes is the caller's fault.
template <class T>
class NoteColumn {
 public:
  T operator[](int entry) const {
    return entry >= 0 && entry < static_cast<int>(Values.size()) ? Values[entry] : T{};
  }
  T& operator[](int entry) {
    if (entry >= static_cast<int>(Values.size())) Values.resize(entry + 1);
    return Values[entry];
  }
  void Forget() { std::vector<T>().swap(Values); }

 private:
  std::vector<T> Values;
};

// Whether a song's chart was read: not yet (a library's are read in the background), read, or its
// file could not be opened.
enum class ChartState : unsigned char { Unread, Read, Unreadable };

struct SongRecord {
  SongRecord() = default;
  SongRecord(const SongRecord&) = delete;
  SongRecord& operator=(const SongRecord&) = delete;
  SongRecord(SongRecord&&) = default;
  SongRecord& operator=(SongRecord&&) = default;

  int SoundHandle = 0;           // as LoadSoundFile returned it; 0 while the song's sound is unopened
  std::string Title;             // the chart's first line, bytes as they are (code page 932)
  std::string BaseName;          // the chart file's name less its last four bytes, after its pack
  int TitleFontSize = 0;         // the largest size from 45 down at which the title fits 261 px
  int TitleWidth = 0;            // the title's width at that size
  int TitleFont = 0;             // a font of that size for the large title on song select
  int Levels[3] = {};            // by Difficulty
  int MusicDelay = 0;            // ms from the play's first frame to the start of the sound
  NoteColumn<double> ChartTimes[3];  // seconds, [Difficulty][entry]
  NoteColumn<int> ChartLanes[3];     // lane 1 to 9 as written, [Difficulty][entry]
  int ChartCounts[3] = {};                   // entries per difficulty
  ChartState Chart = ChartState::Unread;
  std::string ChartKeys[3];      // each difficulty's chart key, made as the chart is read
};

// Puts a record back in its initial state. Records are never copied.
void ResetSongRecord(SongRecord& record);
