// Font files read into memory on the SDL platform: a title font reads its glyphs from there, as a
// title drawn in a new font would otherwise seek and read the file for each glyph on the game's
// own thread. Needs nothing but POSIX.
#include "platform/sdl/sdl_font_memory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/regular_file.h"
#include "platform/sdl/sdl_lasting.h"

namespace {

constexpr long long MaxFontFileBytes = 64ll << 20;  // larger font files are read from the disk

// A file as it was read, known by its size and modification time.
struct FontFileBytes {
  long long Size = 0;
  long long ModifiedNs = 0;
  const std::vector<unsigned char>* Bytes = nullptr;
};

struct FontMemoryState {
  std::mutex FontFilesMutex;  // guards all that follows
  std::unordered_map<std::string, FontFileBytes> FontFiles;  // by path
  std::vector<std::unique_ptr<const std::vector<unsigned char>>> FontFileCopies;  // never freed
};

FontMemoryState& State() { return LastingState<FontMemoryState>(); }

}  // namespace

const std::vector<unsigned char>* FontFileInMemory(const std::string& file) {
  FontMemoryState& s = State();
  const int fd = OpenRegularFile(file.c_str());
  if (fd < 0) return nullptr;
  struct stat info {};
  const std::vector<unsigned char>* bytes = nullptr;
  if (fstat(fd, &info) == 0 && info.st_size > 0 && info.st_size <= MaxFontFileBytes) {
    const long long modified = info.st_mtim.tv_sec * 1000000000ll + info.st_mtim.tv_nsec;
    std::lock_guard lock(s.FontFilesMutex);
    FontFileBytes& known = s.FontFiles[file];
    if (!known.Bytes || known.Size != info.st_size || known.ModifiedNs != modified) {
      auto read = std::make_unique<std::vector<unsigned char>>(static_cast<size_t>(info.st_size));
      size_t got = 0;
      while (got < read->size()) {
        const ssize_t n = ::read(fd, read->data() + got, read->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      known = {};
      if (got == read->size()) {
        known = {info.st_size, modified, read.get()};
        s.FontFileCopies.push_back(std::move(read));
      }
    }
    bytes = known.Bytes;
  }
  close(fd);
  return bytes;
}
