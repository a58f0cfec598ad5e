// Zip archives the tests write with libzip: entries by name and bytes, each deflated.
#pragma once
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

// Writes a zip archive at path holding entries (name, bytes) in order, each deflated; false
// where libzip can't.
inline bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) return false;
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW) < 0) {
      zip_source_free(source);
      zip_discard(archive);
      return false;
    }
  }
  return zip_close(archive) == 0;  // the buffers are read here, while entries still holds them
}
