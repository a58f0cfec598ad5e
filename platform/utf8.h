// Telling UTF-8 text from other bytes (code page 932 above all), for file names, the tools'
// documents and title search. Three questions, one walk over the bytes; needs nothing but the
// standard library.
#pragma once
#include <cstddef>
#include <string_view>

// Whether bytes are valid UTF-8: every character in its shortest form, no surrogate halves
// (U+D800 to U+DFFF), nothing past U+10FFFF, nothing cut off. Text that passes can go into a
// UTF-8 document as it stands. The empty string is valid.
bool IsValidUtf8(std::string_view bytes);

// Whether bytes are laid out as UTF-8: each lead byte (C2 to F4) followed by as many continuation
// bytes as it announces, nothing cut off. The values aren't checked, so overlong three- and
// four-byte forms, surrogate halves and values past U+10FFFF pass. Tells a name written as UTF-8
// from one in code page 932, whose double-byte characters rarely take that shape.
bool HasUtf8Layout(std::string_view bytes);

// How many bytes from the start are valid UTF-8 (as IsValidUtf8 counts it): the size of the bytes
// when all are, else where the first stray, cut-off or invalid character begins.
size_t ValidUtf8Prefix(std::string_view bytes);
