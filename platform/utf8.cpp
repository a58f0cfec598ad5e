// Checking UTF-8, by its layout alone or by the values it encodes too: one walk over the bytes
// serves both.
#include "platform/utf8.h"

namespace {

// The walk: stops at the first lead byte that isn't one, continuation byte missing or cut-off
// character, and, when valuesToo, at the first overlong form, surrogate half or value past
// U+10FFFF. Returns where it stopped: the size of the bytes when nothing stopped it.
size_t WalkUtf8(std::string_view bytes, bool valuesToo) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    int more;
    unsigned code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {  // C0 and C1 could only start overlong forms
      more = 1;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      code = c & 0x07;
    } else {
      return i;
    }
    if (i + more >= bytes.size()) return i;  // cut off
    for (int k = 1; k <= more; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      code = code << 6 | (next & 0x3F);
    }
    if (valuesToo && ((more == 2 && code < 0x800) || (more == 3 && code < 0x10000) ||
                      code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
      return i;
    }
    i += more + 1;
  }
  return i;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) { return WalkUtf8(bytes, true) == bytes.size(); }

bool HasUtf8Layout(std::string_view bytes) { return WalkUtf8(bytes, false) == bytes.size(); }

size_t ValidUtf8Prefix(std::string_view bytes) { return WalkUtf8(bytes, true); }
