// Random chart folders: names of any bytes and length, hidden files, sub-folders, links, FIFOs,
// charts of any content, more than 30 files. Building the catalogue must end, keep to 30 songs,
// and fill only the records it has.
//
// The input is a list of entries: a kind byte, a name length byte, the name, a content length
// byte, the content.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "scenes/title_fit.h"
#include "songs/catalogue.h"

namespace fs = std::filesystem;

namespace {

const fs::path& GameFolder() {
  static const fs::path folder = fs::temp_directory_path() / ("korundel-catalogue-fuzz-" + std::to_string(getpid()));
  return folder;
}

void MakeEntry(const fs::path& txt, uint8_t kind, const std::string& name, const std::string& content) {
  const fs::path path = txt / name;
  std::error_code ignored;
  // Each name once: writing into a FIFO made by an earlier entry would wait for a reader.
  if (fs::exists(fs::symlink_status(path, ignored))) return;
  switch (kind % 6) {
    case 0:
    case 1: std::ofstream(path, std::ios::binary) << content; break;
    case 2: fs::create_directory(path, ignored); break;
    case 3: fs::create_symlink(content.empty() ? "/dev/zero" : content, path, ignored); break;
    case 4: mkfifo(path.c_str(), 0600); break;
    case 5:  // many files at once
      for (int i = 0; i < (content.empty() ? 1 : static_cast<uint8_t>(content[0])); ++i)
        if (!fs::exists(fs::symlink_status(txt / (name + std::to_string(i)), ignored)))
          std::ofstream(txt / (name + std::to_string(i)), std::ios::binary) << content;
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path txt = GameFolder() / "txt";
  fs::remove_all(GameFolder());
  fs::create_directories(txt);
  size_t i = 0;
  while (i + 2 <= size) {
    const uint8_t kind = data[i++];
    const size_t nameLength = data[i++];
    if (i + nameLength > size) break;
    std::string name(reinterpret_cast<const char*>(data + i), nameLength);
    i += nameLength;
    // A name is any bytes but "/" and NUL; "." and ".." name the folders themselves.
    for (char& c : name)
      if (c == '/' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    const size_t contentLength = i < size ? data[i++] : 0;
    if (i + contentLength > size) break;
    const std::string content(reinterpret_cast<const char*>(data + i), contentLength);
    i += contentLength;
    MakeEntry(txt, kind, name, content);
  }

  const fs::path previous = fs::current_path();
  fs::current_path(GameFolder());
  FakeReset();
  FakeSetRecording(false);
  PlatformInit();
  ClearCatalogue();
  BuildCatalogue(FitTitleFont);
  fs::current_path(previous);
  if (SongCatalogue.SongCount < 0 || SongCatalogue.SongCount > MaxSongs) std::abort();
  for (int r = SongCatalogue.SongCount; r < MaxSongs; ++r)
    if (SongCatalogue.Records[r].SoundHandle != 0) std::abort();
  return 0;
}
