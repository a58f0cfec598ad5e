// A replay's lane events packed: a format byte, then one number an event, frameStep * 18 +
// (lane - 1) * 2 + down, where frameStep is the frames since the event before (the first counts
// from frame 0). A number below 240 is one byte, so an event within 12 frames of the one before
// takes one byte; below 4080 two bytes (the first 240 to 254); else the byte 255 and a varint.
#include "records/replay_code.h"

#include <algorithm>
#include <cstdint>

#include "records/packed_numbers.h"

namespace {

constexpr char ReplayFormat = 1;
constexpr int Lanes = 9;
constexpr uint64_t Codes = Lanes * 2;      // lane and direction in one number
constexpr uint64_t OneByte = 240;          // numbers below this are one byte
constexpr uint64_t TwoBytes = OneByte + 15 * 256;  // and below this two
constexpr unsigned char Longer = 255;      // then a varint of the rest

void AppendEventNumber(std::string& blob, uint64_t number) {
  if (number < OneByte) {
    blob += static_cast<char>(number);
  } else if (number < TwoBytes) {
    blob += static_cast<char>(OneByte + ((number - OneByte) >> 8));
    blob += static_cast<char>((number - OneByte) & 0xFF);
  } else {
    blob += static_cast<char>(Longer);
    AppendVarint(blob, number - TwoBytes);
  }
}

bool ReadEventNumber(const std::string& blob, size_t& at, uint64_t& number) {
  const unsigned char first = static_cast<unsigned char>(blob[at++]);
  if (first < OneByte) {
    number = first;
    return true;
  }
  if (first != Longer) {
    if (at >= blob.size()) return false;
    number = OneByte + (static_cast<uint64_t>(first - OneByte) << 8) +
             static_cast<unsigned char>(blob[at++]);
    return true;
  }
  uint64_t rest = 0;
  if (!ReadVarint(blob, at, rest) || rest > UINT64_MAX - TwoBytes) return false;
  number = TwoBytes + rest;
  return true;
}

}  // namespace

std::string PackReplay(const std::vector<LaneEvent>& events) {
  std::string blob(1, ReplayFormat);
  int64_t previous = 0;
  for (const LaneEvent& event : events) {
    if (event.Lane < 1 || event.Lane > Lanes || event.Frame < previous) continue;
    const uint64_t step = static_cast<uint64_t>(event.Frame - previous);
    AppendEventNumber(blob, step * Codes + (event.Lane - 1) * 2 + (event.Down ? 1 : 0));
    previous = event.Frame;
  }
  return blob;
}

bool UnpackReplay(const std::string& blob, std::vector<LaneEvent>& events, int maxFrame, int maxEvents) {
  events.clear();
  if (blob.empty() || blob[0] != ReplayFormat) return false;
  std::vector<LaneEvent> read;
  read.reserve(std::min<size_t>(blob.size() - 1, std::max(maxEvents, 0)));
  int64_t frame = 0;
  for (size_t at = 1; at < blob.size();) {
    uint64_t number = 0;
    if (static_cast<int64_t>(read.size()) >= maxEvents || !ReadEventNumber(blob, at, number)) {
      return false;
    }
    const uint64_t step = number / Codes;
    const int64_t room = maxFrame - frame;  // negative for a negative maxFrame
    if (room < 0 || step > static_cast<uint64_t>(room)) return false;
    frame += static_cast<int64_t>(step);
    const int code = static_cast<int>(number % Codes);
    read.push_back({static_cast<int>(frame), code / 2 + 1, (code & 1) != 0});
  }
  events = std::move(read);
  return true;
}
