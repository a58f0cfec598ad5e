// Raw bytes made printable: names kept as they are when valid UTF-8, else read as code page 932;
// any bytes as hex.
#include "charting/bytes_as_text.h"

#include "platform/cp932.h"
#include "platform/utf8.h"

std::string FileNameText(const std::string& bytes) {
  return IsValidUtf8(bytes) ? bytes : Cp932ToUtf8(bytes);
}

std::string PathText(const std::string& bytes) {
  std::string text;
  for (size_t start = 0;;) {
    const size_t slash = bytes.find('/', start);
    text += FileNameText(bytes.substr(start, slash - start));
    if (slash == std::string::npos) return text;
    text += '/';
    start = slash + 1;
  }
}

std::string HexBytes(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}
