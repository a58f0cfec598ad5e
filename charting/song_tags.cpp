// Titles read from tags with TagLib; a file whose tags can't be read (damaged, no audio at all)
// has none.
#include "charting/song_tags.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>

#include <mutex>

#include "charting/song_names.h"

namespace {

// TagLib's complaints about damaged files: the adder says in its own line why a file fails.
class QuietTagLib : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

}  // namespace

std::string TitleFromTags(const std::string& path) {
  static QuietTagLib quiet;
  static std::once_flag silenced;
  std::call_once(silenced, [] { TagLib::setDebugListener(&quiet); });

  const TagLib::FileRef file(path.c_str(), false);
  if (file.isNull() || !file.tag()) return "";
  const std::string title = SafeTitle(file.tag()->title().to8Bit(true));
  const std::string artist = SafeTitle(file.tag()->artist().to8Bit(true));
  if (title.empty()) return "";
  return artist.empty() ? title : SafeTitle(artist + " - " + title);
}
