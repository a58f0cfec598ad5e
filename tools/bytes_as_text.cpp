// Raw bytes made printable: names kept as they are when valid UTF-8, else read as code page 932;
// any bytes as hex.
#include "tools/bytes_as_text.h"

#include "platform/cp932.h"
#include "platform/utf8.h"

std::string FileNameText(const std::string& bytes) {
  return IsValidUtf8(bytes) ? bytes : Cp932ToUtf8(bytes);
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
