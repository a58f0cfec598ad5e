// Title search for the song list: text folded so that letter case, full-width and half-width
// forms and katakana against hiragana don't matter, and the key a song is found by. Needs the
// code page 932 converter of platform/; the folding itself is libunistring's, in the .cpp only.
#pragma once
#include <string>
#include <string_view>

// Folds UTF-8 text for searching: NFKC, case folding, then katakana to hiragana (ァ..ヶ to ぁ..ゖ,
// ヽヾ to ゝゞ; half-width katakana are full-width by then). "ＡＢＣ", "abc" and "ABC" fold alike,
// as do "ｶﾞｲﾄﾞ", "ガイド" and "がいど". Control characters (U+0000 to U+001F, U+007F) are dropped.
// Bytes that are not valid UTF-8 are kept as they stand, byte by byte, and the valid text on
// either side folds as usual: a typed query, being UTF-8, never matches a stray byte. Never reads
// past the input; safe on any thread.
std::string FoldForSearch(std::string_view utf8);

// The folded key of one song: its title (code page 932 bytes, as its chart has them) and its chart
// file name, each folded, joined by a line feed. A file name is read as UTF-8 when it is valid
// UTF-8, else as code page 932 (a name copied from an old game folder keeps the charts' encoding;
// bytes neither can read become U+FFFD). Folded text holds no line feed, so no query matches
// across the title and the file name.
std::string SearchKeyOfSong(std::string_view titleCp932, std::string_view fileName);

// Whether a song's folded key holds the folded query; the empty query matches every song.
bool MatchesSearch(std::string_view foldedKey, std::string_view foldedQuery);
