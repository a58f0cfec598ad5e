// Any bytes through the code page 932 conversions: the result is always well-formed UTF-8, and
// text that converts cleanly comes back as the same characters (code page 932 has a few
// characters under two codes, so the bytes may differ).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp932.h"

namespace {

bool WellFormedUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = Cp932ToUtf8(bytes);
  if (!WellFormedUtf8(utf8)) std::abort();
  const std::string back = Utf8ToCp932(utf8);
  if (utf8.find("\xEF\xBF\xBD") == std::string::npos && Cp932ToUtf8(back) != utf8) std::abort();
  Utf8ToCp932(bytes);
  return 0;
}
