// Shift-JIS (code page 932) to UTF-8, for the places where the game's text meets the screen,
// a font lookup, a message box or a terminal. Needs iconv from the C library.
#pragma once
#include <string>
#include <string_view>

// Bytes that are not valid code page 932 (a stray byte, a cut-off double-byte character)
// become U+FFFD each; the conversion never fails. Safe on any thread.
std::string Cp932ToUtf8(std::string_view bytes);
