// Zip archives (.osz, .qp) read with libzip without trusting them: an entry named to land outside
// its folder is refused, and so is an archive claiming to unpack to far more than its size.
// Needs platform/ (regular files, writing) and charting/bytes_as_text.
#pragma once
#include <atomic>
#include <string>
#include <vector>

struct zip;

// What an archive may unpack to in all: at most 100 times its own size, and at most 2 GB.
inline constexpr long long MostUnpackedRatio = 100;
inline constexpr long long MostUnpackedBytes = 2LL << 30;

struct ZipEntry {
  std::string Name;            // relative, '/' between folders, no "", "." or ".." part; the
                               // archive's own bytes (a Shift-JIS name stays Shift-JIS)
  long long Size = 0;          // unpacked, as the archive claims it
  unsigned long long Index = 0;
};

// An open archive and its files (folders left out), in the archive's order. Closed with it.
struct ZipArchive {
  zip* Handle = nullptr;
  long long Bytes = 0;  // the archive file's size
  std::vector<ZipEntry> Entries;
  ZipArchive() = default;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();
};

// Opens the regular file at path as a zip archive. An entry named to climb out (../x, /etc/x, a
// drive letter such as C:, a backslash path that climbs) gets a line in problems and is left
// out; the rest is read. False with one line in error where it is no archive that can be read, or
// where its entries claim more than MostUnpackedRatio times its size or MostUnpackedBytes.
bool OpenZipArchive(const std::string& path, ZipArchive& archive, std::vector<std::string>& problems,
                    std::string& error);

// The entry's bytes in memory, at most most of them (a larger entry is refused). False with one
// line in error where it can't be unpacked (damaged, encrypted, more bytes than it claims).
bool ReadZipEntry(const ZipArchive& archive, const ZipEntry& entry, long long most, std::string& bytes,
                  std::string& error);

// The entry's bytes written to fd, bounded by what it claims. stop, when given and set: gives up
// soon, as a failure. False with one line in error.
bool UnpackZipEntry(const ZipArchive& archive, const ZipEntry& entry, int fd, const std::atomic<bool>* stop,
                    std::string& error);
