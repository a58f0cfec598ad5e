// Folding titles and file names for the song list's search: libunistring's NFKC and case folding,
// then katakana to hiragana by hand. The one file that includes libunistring.
#include "songs/title_search.h"

#include <unicase.h>
#include <uninorm.h>

#include <cstdint>
#include <cstdlib>

#include "platform/cp932.h"
#include "platform/utf8.h"

namespace {

// Between a song's title and its file name in its key; FoldForSearch never leaves one.
constexpr char KeySeparator = '\n';

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A run of ASCII: NFKC leaves it as it is and case folding lowers its letters.
void FoldAscii(std::string_view run, std::string& out) {
  for (const char ch : run) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (IsControl(c)) continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : ch;
  }
}

// Appends one character of at most U+FFFF as UTF-8.
void AppendBmp(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Katakana's place in hiragana: ァ..ヶ to ぁ..ゖ and the iteration marks ヽヾ to ゝゞ; any other
// character stays.
char32_t HiraganaOf(char32_t code) {
  if (code >= 0x30A1 && code <= 0x30F6) return code - 0x60;
  if (code == 0x30FD || code == 0x30FE) return code - 0x60;
  return code;
}

// Appends folded valid UTF-8 with its katakana made hiragana and its control characters dropped.
void AppendAsHiragana(std::string_view folded, std::string& out) {
  for (size_t i = 0; i < folded.size();) {
    const unsigned char c = static_cast<unsigned char>(folded[i]);
    if (c == 0xE3 && i + 2 < folded.size()) {  // U+3000 to U+3FFF, katakana among them
      const char32_t code = 0x3000 | (static_cast<unsigned char>(folded[i + 1]) & 0x3F) << 6 |
                            (static_cast<unsigned char>(folded[i + 2]) & 0x3F);
      AppendBmp(HiraganaOf(code), out);
      i += 3;
    } else {
      if (!IsControl(c)) out += folded[i];
      ++i;
    }
  }
}

// A run of valid UTF-8 with characters past ASCII: NFKC and case folding in one call (which
// decomposes, folds and composes again, so "ｶﾞ" becomes "ガ" and "Ａ" becomes "a"), then kana.
void FoldUnicode(std::string_view run, std::string& out) {
  size_t length = 0;
  uint8_t* folded = u8_casefold(reinterpret_cast<const uint8_t*>(run.data()), run.size(), nullptr,
                                UNINORM_NFKC, nullptr, &length);
  if (folded == nullptr) {  // out of memory: the run as it stands is better than nothing
    AppendAsHiragana(run, out);
    return;
  }
  AppendAsHiragana(std::string_view(reinterpret_cast<const char*>(folded), length), out);
  std::free(folded);
}

void FoldValid(std::string_view run, std::string& out) {
  for (const char ch : run) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      FoldUnicode(run, out);
      return;
    }
  }
  FoldAscii(run, out);
}

}  // namespace

std::string FoldForSearch(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const size_t valid = ValidUtf8Prefix(utf8);
    FoldValid(utf8.substr(0, valid), out);
    if (valid == utf8.size()) break;
    out += utf8[valid];  // a stray byte, kept as it stands
    utf8.remove_prefix(valid + 1);
  }
  return out;
}

std::string SearchKeyOfSong(std::string_view titleCp932, std::string_view fileName) {
  std::string key = FoldForSearch(Cp932ToUtf8(titleCp932));
  key += KeySeparator;
  key += FoldForSearch(IsValidUtf8(fileName) ? std::string(fileName) : Cp932ToUtf8(fileName));
  return key;
}

bool MatchesSearch(std::string_view foldedKey, std::string_view foldedQuery) {
  return foldedKey.find(foldedQuery) != std::string_view::npos;
}
