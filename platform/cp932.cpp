// Shift-JIS (code page 932) to UTF-8 with glibc's iconv ("CP932", not "SHIFT_JIS", which
// rejects some characters and maps 0x8160 to a different wave dash).
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// One converter per thread: an iconv descriptor keeps state and must not be shared.
struct Converter {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) {
  thread_local Converter converter;
  std::string out;
  if (converter.cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep ASCII, mark everything else.
    for (unsigned char c : bytes) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : Replacement;
    return out;
  }
  iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
  out.reserve(bytes.size() * 3 / 2 + 4);
  char buffer[256];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t done = iconv(converter.cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (done != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ (not a character) or EINVAL (cut off at the end): mark one byte and go on.
    out += Replacement;
    ++in;
    --inLeft;
    iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}
