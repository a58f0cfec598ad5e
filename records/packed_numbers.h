// Whole numbers packed in as few bytes as their size needs, for the records' blobs: LEB128
// varints (seven bits a byte, the low bits first) and zigzag for signed ones.
#pragma once
#include <cstdint>
#include <string>

// Appends value as a varint: one byte below 128, at most ten.
inline void AppendVarint(std::string& bytes, uint64_t value) {
  while (value >= 0x80) {
    bytes += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  bytes += static_cast<char>(value);
}

// Reads a varint at bytes[at], moving at past it. False where the bytes end inside it or it
// doesn't fit 64 bits; at is then anywhere.
inline bool ReadVarint(const std::string& bytes, size_t& at, uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at >= bytes.size()) return false;
    const uint64_t byte = static_cast<unsigned char>(bytes[at++]);
    if (shift == 63 && byte > 1) return false;  // bits past the 64th
    value |= (byte & 0x7F) << shift;
    if (byte < 0x80) return true;
  }
  return false;
}

// Signed numbers near 0 to small unsigned ones: 0, -1, 1, -2 ... as 0, 1, 2, 3 ...
inline uint64_t Zigzag(int64_t value) {
  return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}
inline int64_t Unzigzag(uint64_t value) {
  return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}
