// Shift-JIS (code page 932) to UTF-8, for the places where the game's text meets the screen,
// a font lookup, a message box or a terminal; and back, for the chart tools. Needs iconv.
#pragma once
#include <string>
#include <string_view>

// Bytes that are not valid code page 932 (a stray byte, a cut-off double-byte character)
// become U+FFFD each; the conversion never fails. Safe on any thread.
std::string Cp932ToUtf8(std::string_view bytes);

// UTF-8 to code page 932, for tools that write charts. A character code page 932 has no place
// for (or bytes that are not UTF-8) becomes "?".
std::string Utf8ToCp932(std::string_view utf8);
