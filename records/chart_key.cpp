// A chart's key, SHA-256 of its notes with Debian's nettle, and the notes packed for the records:
// a format byte, the note count, then each note's frame (as the step from the note before,
// zigzag) and lane (zigzag), every number a varint.
#include "records/chart_key.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <climits>

#include "records/packed_numbers.h"

namespace {

// The key hashes the raw frame and lane values, not the packed blob, so a change of packing leaves
// every key as it is. PackNotes writes this byte first, and UnpackNotes refuses a blob that starts
// with another.
constexpr char NotesFormat = 1;

void AppendLittleEndian(uint8_t* out, int value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

bool FitsInt(int64_t value) { return value >= INT_MIN && value <= INT_MAX; }

}  // namespace

std::string ChartKeyOf(const int* frames, const int* lanes, int count) {
  sha256_ctx context;
  sha256_init(&context);
  for (int i = 0; i < count; ++i) {
    uint8_t note[8];
    AppendLittleEndian(note, frames[i]);
    AppendLittleEndian(note + 4, lanes[i]);
    sha256_update(&context, sizeof note, note);
  }
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  for (uint8_t byte : digest) {
    key += hex[byte >> 4];
    key += hex[byte & 15];
  }
  return key;
}

std::string PackNotes(const ChartNotes& notes) {
  // Entries past the shorter list are dropped, as in the ChartKeyOf overload for ChartNotes, so
  // key and blob cover the same notes.
  const size_t count = std::min(notes.Frames.size(), notes.Lanes.size());
  std::string blob(1, NotesFormat);
  AppendVarint(blob, count);
  // 64 bits, so the difference of two int frames can't overflow. Frames 100, 130, 125 give steps
  // 100, 30, -5, stored as 200, 60, 9.
  int64_t previous = 0;
  for (size_t i = 0; i < count; ++i) {
    AppendVarint(blob, Zigzag(notes.Frames[i] - previous));
    AppendVarint(blob, Zigzag(notes.Lanes[i]));
    previous = notes.Frames[i];
  }
  return blob;
}

bool UnpackNotes(const std::string& blob, ChartNotes& notes, int maxNotes) {
  notes.Frames.clear();
  notes.Lanes.clear();
  size_t at = 1;
  uint64_t count = 0;
  // A note takes at least two bytes, so a count above the blob's size is false; refusing it here
  // keeps the reserves below bounded.
  if (blob.empty() || blob[0] != NotesFormat || !ReadVarint(blob, at, count) ||
      count > static_cast<uint64_t>(std::max(maxNotes, 0)) || count > blob.size()) {
    return false;
  }
  ChartNotes read;
  read.Frames.reserve(count);
  read.Lanes.reserve(count);
  int64_t frame = 0;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t step = 0, lane = 0;
    if (!ReadVarint(blob, at, step) || !ReadVarint(blob, at, lane)) return false;
    const int64_t signedStep = Unzigzag(step), signedLane = Unzigzag(lane);
    // Tests the step before adding it, so the sum can't overflow: at frame 100 the largest step is
    // 2147483547.
    if (signedStep < INT_MIN - frame || signedStep > INT_MAX - frame || !FitsInt(signedLane)) return false;
    frame += signedStep;
    read.Frames.push_back(static_cast<int>(frame));
    read.Lanes.push_back(static_cast<int>(signedLane));
  }
  if (at != blob.size()) return false;
  // Handed over only when complete; every refusal above leaves notes empty.
  notes = std::move(read);
  return true;
}
