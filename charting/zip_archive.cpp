// Zip archives read with libzip: names checked part by part before anything is unpacked, sizes
// bounded by what the entries claim and by what is read.
#include "charting/zip_archive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "charting/bytes_as_text.h"
#include "platform/file_writing.h"
#include "platform/regular_file.h"

namespace {

// The entry's name made a relative path with '/' between its parts, or "" where it would climb
// out of the folder it is unpacked in or is no file (a folder's entry ends in a slash).
std::string SafeName(std::string name, bool& climbs) {
  climbs = false;
  for (char& c : name)
    if (c == '\\') c = '/';  // archives made on Windows may keep its separator
  if (name.empty() || name.back() == '/') return "";
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (name.front() == '/' || drive) {
    climbs = true;
    return "";
  }
  std::string safe;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part(name.data() + start, slash - start);
    if (part == "..") {
      climbs = true;
      return "";
    }
    if (!part.empty() && part != ".") {
      if (!safe.empty()) safe += '/';
      safe += part;
    }
    start = slash + 1;
  }
  return safe;
}

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Reads the entry a block at a time into take, at most most bytes and never more than it claims.
template <class Take>
bool ReadEntry(const ZipArchive& archive, const ZipEntry& entry, long long most, const std::atomic<bool>* stop,
               std::string& error, Take take) {
  if (entry.Size > most) {
    error = entry.Name + " is too large (" + std::to_string(entry.Size >> 20) + " MB)";
    return false;
  }
  zip_file_t* file = zip_fopen_index(archive.Handle, entry.Index, 0);
  if (!file) {
    error = "can't unpack " + entry.Name + ": " + zip_strerror(archive.Handle);
    return false;
  }
  struct Closer {
    zip_file_t* File;
    ~Closer() { zip_fclose(File); }
  } closer{file};
  char buffer[1 << 16];
  long long total = 0;
  while (true) {
    if (stop && stop->load()) {
      error = "stopped";
      return false;
    }
    const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
    if (got < 0) {
      error = "can't unpack " + entry.Name + ": " + zip_file_strerror(file);
      return false;
    }
    if (got == 0) break;
    total += got;
    if (total > entry.Size) {
      error = entry.Name + " unpacks to more than the archive says";
      return false;
    }
    if (!take(std::string_view(buffer, static_cast<size_t>(got)))) return false;
  }
  if (total != entry.Size) {
    error = entry.Name + " unpacks to less than the archive says";
    return false;
  }
  return true;
}

}  // namespace

ZipArchive::~ZipArchive() {
  if (Handle) zip_discard(Handle);
}

bool OpenZipArchive(const std::string& path, ZipArchive& archive, std::vector<std::string>& problems,
                    std::string& error) {
  const int fd = OpenRegularFile(path.c_str());
  if (fd < 0) {
    error = "can't be read";
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    error = "can't be read";
    return false;
  }
  int code = 0;
  archive.Handle = zip_fdopen(fd, ZIP_RDONLY, &code);  // owns fd from here on when it opens
  if (!archive.Handle) {
    close(fd);
    error = "not a zip archive that can be read: " + ZipErrorText(code);
    return false;
  }
  archive.Bytes = st.st_size;
  const zip_int64_t count = zip_get_num_entries(archive.Handle, 0);
  long long claimed = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t entry;
    const char* raw = zip_get_name(archive.Handle, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!raw || zip_stat_index(archive.Handle, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &entry) != 0 ||
        !(entry.valid & ZIP_STAT_SIZE))
      continue;
    bool climbs = false;
    const std::string name = SafeName(raw, climbs);
    if (climbs) {
      problems.push_back("the entry " + PathText(raw) + " is refused: it would be unpacked outside its folder");
      continue;
    }
    if (name.empty()) continue;
    // Claimed sizes are added up whole, so a claim of terabytes can't wrap.
    claimed += static_cast<long long>(std::min<zip_uint64_t>(entry.size, MostUnpackedBytes + 1));
    if (claimed > MostUnpackedBytes) {
      error = "refused: it would unpack to more than " + std::to_string(MostUnpackedBytes >> 30) + " GB";
      return false;
    }
    archive.Entries.push_back({name, static_cast<long long>(entry.size), static_cast<unsigned long long>(i)});
  }
  if (claimed > MostUnpackedRatio * archive.Bytes) {
    error = "refused: it would unpack to more than " + std::to_string(MostUnpackedRatio) + " times its size";
    return false;
  }
  return true;
}

bool ReadZipEntry(const ZipArchive& archive, const ZipEntry& entry, long long most, std::string& bytes,
                  std::string& error) {
  bytes.clear();
  bytes.reserve(static_cast<size_t>(std::min(entry.Size, most)));
  return ReadEntry(archive, entry, most, nullptr, error, [&](std::string_view block) {
    bytes.append(block);
    return true;
  });
}

bool UnpackZipEntry(const ZipArchive& archive, const ZipEntry& entry, int fd, const std::atomic<bool>* stop,
                    std::string& error) {
  return ReadEntry(archive, entry, MostUnpackedBytes, stop, error, [&](std::string_view block) {
    if (WriteAll(fd, block)) return true;
    error = "can't write " + entry.Name + ": " + std::strerror(errno);
    return false;
  });
}
