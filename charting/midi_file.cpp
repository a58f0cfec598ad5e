// A small Standard MIDI File reader: header, track chunks, running status, meta and sysex
// events; every read is bounds-checked.
#include "charting/midi_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>

namespace {

constexpr size_t MaxMidiBytes = 64 * 1024 * 1024;
// Far more than any song holds; a file with more is refused before it takes minutes and
// gigabytes.
constexpr size_t MaxMidiNotes = 2'000'000;
constexpr size_t MaxTempoEvents = 1'000'000;

class Reader {
 public:
  Reader(const unsigned char* data, size_t size) : Data(data), Size(size) {}
  bool AtEnd() const { return Pos >= Size; }
  bool Byte(uint32_t& value) {
    if (Pos >= Size) return false;
    value = Data[Pos++];
    return true;
  }
  bool Peek(uint32_t& value) const {
    if (Pos >= Size) return false;
    value = Data[Pos];
    return true;
  }
  bool Big(int bytes, uint32_t& value) {
    value = 0;
    for (int i = 0; i < bytes; ++i) {
      uint32_t b;
      if (!Byte(b)) return false;
      value = value << 8 | b;
    }
    return true;
  }
  // A variable-length quantity of at most four bytes.
  bool Varint(uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      uint32_t b;
      if (!Byte(b)) return false;
      value = value << 7 | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool Skip(uint32_t count) {
    if (count > Size - Pos) return false;
    Pos += count;
    return true;
  }
  bool Text(uint32_t count, std::string& text) {
    if (count > Size - Pos) return false;
    text.assign(reinterpret_cast<const char*>(Data + Pos), count);
    Pos += count;
    return true;
  }
  size_t Position() const { return Pos; }

 private:
  const unsigned char* Data;
  size_t Size;
  size_t Pos = 0;
};

struct RawNote {
  uint64_t Tick;
  uint64_t EndTick;
  int Pitch;
  int Velocity;
  int Channel;
  int Program;
};

struct RawTrack {
  std::string Name;
  std::vector<RawNote> Notes;
  std::vector<std::pair<int, int>> Programs;  // (channel, program): each channel's first change
};

struct Counts {
  size_t Notes = 0;
  size_t Tempos = 0;
};

bool ReadTrack(Reader& chunk, RawTrack& track, std::map<uint64_t, uint32_t>& tempos,
               Counts& counts, std::string& error) {
  uint64_t tick = 0;
  uint32_t status = 0;
  bool named = false;
  int programs[17];  // by channel, from 1; -1 until a program change
  std::fill(std::begin(programs), std::end(programs), -1);
  // The notes sounding on each channel and pitch, latest last: a note-off stops the latest.
  std::map<int, std::vector<size_t>> sounding;
  auto endAll = [&] {
    for (auto& [key, notes] : sounding)
      for (size_t i : notes) track.Notes[i].EndTick = tick;
    sounding.clear();
  };
  while (!chunk.AtEnd()) {
    uint32_t delta;
    if (!chunk.Varint(delta)) return error = "a track's event time is cut short", false;
    tick += delta;
    uint32_t first;
    if (!chunk.Peek(first)) return error = "a track ends inside an event", false;
    if (first & 0x80) {
      chunk.Byte(first);
      if (first < 0xF0) status = first;  // running status holds for channel messages only
    } else if (status == 0) {
      return error = "a data byte without a status", false;
    } else {
      first = status;
    }
    if (first == 0xFF) {
      uint32_t type, length;
      if (!chunk.Byte(type) || !chunk.Varint(length)) return error = "a meta event is cut short", false;
      if (type == 0x2F) return endAll(), true;  // end of track
      if (type == 0x51 && length == 3) {
        uint32_t usPerBeat;
        if (!chunk.Big(3, usPerBeat)) return error = "a tempo event is cut short", false;
        if (++counts.Tempos > MaxTempoEvents)
          return error = "more than a million tempo changes: this is no song", false;
        if (usPerBeat > 0) tempos[tick] = usPerBeat;
        continue;
      }
      if (type == 0x03 && !named) {
        if (!chunk.Text(length, track.Name)) return error = "a track name is cut short", false;
        named = true;
        continue;
      }
      if (!chunk.Skip(length)) return error = "a meta event is cut short", false;
      continue;
    }
    if (first == 0xF0 || first == 0xF7) {
      uint32_t length;
      if (!chunk.Varint(length) || !chunk.Skip(length)) return error = "a sysex event is cut short", false;
      continue;
    }
    if (first >= 0xF0) return error = "an unknown system event", false;
    const uint32_t kind = first & 0xF0;
    const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    uint32_t a = 0, b = 0;
    if (!chunk.Byte(a) || (dataBytes == 2 && !chunk.Byte(b))) return error = "a channel event is cut short", false;
    const int channel = int(first & 0x0F) + 1;
    const int key = channel << 7 | int(a & 0x7F);
    if (kind == 0xC0) {
      if (programs[channel] < 0) track.Programs.emplace_back(channel, int(a & 0x7F));
      programs[channel] = int(a & 0x7F);
    } else if (kind == 0x90 && b > 0) {
      if (++counts.Notes > MaxMidiNotes)
        return error = "more than two million notes: this is no song", false;
      sounding[key].push_back(track.Notes.size());
      track.Notes.push_back({tick, tick, int(a & 0x7F), int(b & 0x7F), channel, programs[channel]});
    } else if (kind == 0x80 || kind == 0x90) {
      auto it = sounding.find(key);
      if (it != sounding.end()) {
        track.Notes[it->second.back()].EndTick = tick;
        it->second.pop_back();
        if (it->second.empty()) sounding.erase(it);
      }
    }
  }
  endAll();
  return true;
}

}  // namespace

double MidiFile::SecondsPerBeatAt(double beat) const {
  // The last tempo change at or before beat.
  const auto after = std::upper_bound(Tempos.begin(), Tempos.end(), beat,
                                      [](double b, const auto& tempo) { return b < tempo.first; });
  return after == Tempos.begin() ? 0.5 : std::prev(after)->second;
}

bool ReadMidiFile(const std::string& path, MidiFile& midi, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = "can't open " + path, false;
  std::vector<unsigned char> bytes;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > MaxMidiBytes) return error = path + " is too large for a MIDI file", false;
  }
  Reader file(bytes.data(), bytes.size());
  std::string magic;
  uint32_t headerLength, format, trackCount, division;
  if (!file.Text(4, magic) || magic != "MThd" || !file.Big(4, headerLength) || headerLength < 6 ||
      !file.Big(2, format) || !file.Big(2, trackCount) || !file.Big(2, division) ||
      !file.Skip(headerLength - 6))
    return error = path + " is not a MIDI file", false;
  if (format > 1) return error = "only MIDI formats 0 and 1 can be read", false;
  if (division == 0 || (division & 0x8000)) return error = "time code divisions are not supported", false;

  std::vector<RawTrack> raw;
  std::map<uint64_t, uint32_t> tempoTicks;
  Counts counts;
  while (!file.AtEnd() && raw.size() < trackCount) {
    std::string id;
    uint32_t length;
    if (!file.Text(4, id) || !file.Big(4, length)) return error = "a chunk header is cut short", false;
    if (length > bytes.size() - file.Position()) return error = "a chunk runs past the end of the file", false;
    if (id != "MTrk") {
      file.Skip(length);
      continue;
    }
    Reader chunk(bytes.data() + file.Position(), length);
    file.Skip(length);
    raw.emplace_back();
    if (!ReadTrack(chunk, raw.back(), tempoTicks, counts, error)) return false;
  }

  // The tempo map, in beats and seconds per beat.
  midi.Tempos.clear();
  for (const auto& [tick, usPerBeat] : tempoTicks)
    midi.Tempos.emplace_back(double(tick) / division, usPerBeat / 1e6);
  // Seconds at each tempo change, to turn ticks into seconds.
  std::vector<std::pair<uint64_t, double>> changeSeconds;  // (tick, seconds at that tick)
  {
    uint64_t lastTick = 0;
    double seconds = 0;
    double spb = 0.5;
    for (const auto& [tick, usPerBeat] : tempoTicks) {
      seconds += double(tick - lastTick) / division * spb;
      changeSeconds.emplace_back(tick, seconds);
      lastTick = tick;
      spb = usPerBeat / 1e6;
    }
  }
  // From the last tempo change at or before tick, found by a binary search: a file may hold
  // hundreds of thousands of changes.
  auto secondsAt = [&](uint64_t tick) {
    const auto after =
        std::upper_bound(changeSeconds.begin(), changeSeconds.end(), tick,
                         [](uint64_t t, const auto& change) { return t < change.first; });
    if (after == changeSeconds.begin()) return double(tick) / division * 0.5;
    const size_t i = static_cast<size_t>(after - changeSeconds.begin()) - 1;
    return changeSeconds[i].second +
           double(tick - changeSeconds[i].first) / division * midi.Tempos[i].second;
  };

  // A track that plays on a channel whose program another track sets (a first track that sets
  // every channel's instrument) plays it: the first program set on that channel.
  int firstPrograms[17];
  std::fill(std::begin(firstPrograms), std::end(firstPrograms), -1);
  for (const RawTrack& track : raw)
    for (const auto& [channel, program] : track.Programs)
      if (firstPrograms[channel] < 0) firstPrograms[channel] = program;

  midi.SequenceName.clear();
  if (!raw.empty() && (format == 0 || raw.front().Notes.empty())) midi.SequenceName = raw.front().Name;
  midi.Tracks.clear();
  for (RawTrack& track : raw) {
    MidiTrack out;
    out.Name = track.Name;
    // A track's notes are in time order as read: its delta times never go back.
    out.Notes.reserve(track.Notes.size());
    for (const RawNote& n : track.Notes)
      out.Notes.push_back({secondsAt(n.Tick), double(n.Tick) / division, secondsAt(n.EndTick),
                           double(n.EndTick) / division, n.Pitch, n.Velocity, n.Channel,
                           n.Program >= 0 ? n.Program : firstPrograms[n.Channel]});
    midi.Tracks.push_back(std::move(out));
  }
  return true;
}
