// Shift-JIS (code page 932) to UTF-8 and back with glibc's iconv ("CP932", not "SHIFT_JIS", which
// rejects some characters and maps 0x8160 to a different wave dash).
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// One converter per thread and direction: an iconv descriptor keeps state and must not be shared.
struct Converter {
  explicit Converter(const char* to, const char* from) : Cd(iconv_open(to, from)) {}
  ~Converter() {
    if (Cd != reinterpret_cast<iconv_t>(-1)) iconv_close(Cd);
  }
  iconv_t Cd;
};

// Converts bytes, putting mark in place of each character of the source that can't be converted
// (for a source of code page 932, in place of each byte that starts no character).
std::string Convert(iconv_t cd, std::string_view bytes, std::string_view mark, bool fromUtf8) {
  std::string out;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep ASCII, mark everything else.
    for (unsigned char c : bytes) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(mark);
    return out;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.reserve(bytes.size() * 3 / 2 + 4);
  char buffer[256];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (done != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ (not a character) or EINVAL (cut off at the end): mark one byte and go on.
    out += mark;
    ++in;
    --inLeft;
    // A UTF-8 character that can't be converted is marked once, not once a byte.
    while (fromUtf8 && inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
      ++in;
      --inLeft;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) {
  thread_local Converter converter("UTF-8", "CP932");
  return Convert(converter.Cd, bytes, Replacement, false);
}

std::string Utf8ToCp932(std::string_view utf8) {
  thread_local Converter converter("CP932", "UTF-8");
  return Convert(converter.Cd, utf8, "?", true);
}
