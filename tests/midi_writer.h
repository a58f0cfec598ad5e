// A small Standard MIDI File writer for the tests' own songs: events as bytes at ticks, tracks
// with or without running status, files of format 0 or 1, and the notes of an arrangement's parts
// as events.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct Event {
  uint32_t Tick;
  std::string Bytes;
};

constexpr int Ppq = 480;

inline std::string Varint(uint32_t v) {
  std::string out(1, char(v & 0x7F));
  while (v >>= 7) out.insert(out.begin(), char(0x80 | (v & 0x7F)));
  return out;
}

inline std::string Big(uint32_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
  return out;
}

// events in tick order. With runningStatus a channel event that repeats the last one's status
// leaves its status byte out.
inline std::string Track(const std::vector<Event>& events, bool runningStatus = false) {
  std::string data;
  uint32_t last = 0;
  char status = 0;
  for (const Event& e : events) {
    data += Varint(e.Tick - last);
    const bool channelEvent = (e.Bytes[0] & 0xF0) != 0xF0;
    if (runningStatus && channelEvent && e.Bytes[0] == status) data += e.Bytes.substr(1);
    else data += e.Bytes;
    status = channelEvent ? e.Bytes[0] : 0;
    last = e.Tick;
  }
  data += Varint(0) + "\xFF\x2F" + std::string(1, '\0');
  return "MTrk" + Big(uint32_t(data.size()), 4) + data;
}

inline Event Name(const std::string& name) { return {0, "\xFF\x03" + Varint(uint32_t(name.size())) + name}; }
inline Event Tempo(uint32_t tick, uint32_t bpm) {
  return {tick, std::string("\xFF\x51\x03", 3) + Big(60000000 / bpm, 3)};
}
inline Event On(uint32_t tick, int pitch, int channel = 1) {
  return {tick, std::string{char(0x90 | (channel - 1)), char(pitch), char(100)}};
}
inline Event Off(uint32_t tick, int pitch, int channel = 1) {
  return {tick, std::string{char(0x80 | (channel - 1)), char(pitch), char(0)}};
}
inline Event Program(uint32_t tick, int program, int channel = 1) {
  return {tick, std::string{char(0xC0 | (channel - 1)), char(program)}};
}
// count notes of one pitch, a tick apart from tick on, written as one event in running status.
inline Event Repeated(uint32_t tick, int pitch, int count) {
  std::string bytes = On(tick, pitch).Bytes;
  for (int i = 1; i < count; ++i) bytes += std::string{char(1), char(pitch), char(100)};
  return {tick, bytes};
}

inline std::string Song(const std::vector<std::string>& tracks, int format = 1) {
  std::string file = "MThd" + Big(6, 4) + Big(uint32_t(format), 2) + Big(uint32_t(tracks.size()), 2) +
                     Big(Ppq, 2);
  for (const std::string& t : tracks) file += t;
  return file;
}

// An arrangement's notes, by part.
struct Note {
  uint32_t Tick;
  uint32_t Length;
  int Pitch;
};

struct Part {
  std::string Name;
  int Channel;
  std::vector<Note> Notes;
  int Program = -1;  // below 0: none set
};

// Events in tick order; on one tick a note stops before the next starts.
inline void SortByTick(std::vector<Event>& events) {
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    const bool aOff = (a.Bytes[0] & 0xF0) == 0x80, bOff = (b.Bytes[0] & 0xF0) == 0x80;
    return a.Tick != b.Tick ? a.Tick < b.Tick : aOff > bOff;
  });
}

// The parts' notes as note-on and note-off events, in tick order.
inline std::vector<Event> NoteEvents(const std::vector<Part>& parts) {
  std::vector<Event> events;
  for (const Part& part : parts)
    for (const Note& n : part.Notes) {
      events.push_back(On(n.Tick, n.Pitch, part.Channel));
      events.push_back(Off(n.Tick + n.Length, n.Pitch, part.Channel));
    }
  SortByTick(events);
  return events;
}
