// Telling UTF-8 from other bytes: valid text, what is only laid out as UTF-8 (overlong forms,
// surrogate halves, values past U+10FFFF), and what is neither (stray or cut-off bytes).
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks IsValidUtf8, HasUtf8Layout and ValidUtf8Prefix against tables of byte strings. The first
// table asks both yes-or-no questions of the same bytes, so that text which only has the shape of
// UTF-8 is told apart from real text and from other encodings. The second asks how many leading
// bytes are valid. Rows are independent, and a failure names its row.
struct Case {
  const char* Name;
  std::string Bytes;
  bool Valid;   // IsValidUtf8
  // No row is valid without also having the layout; the layout alone says nothing about the value
  // encoded.
  bool Layout;  // HasUtf8Layout
};

TEST(Utf8, ValidTextAndTextOnlyLaidOutAsUtf8) {
  // The middle group has proper lead and continuation bytes but a forbidden value: E0 80 AF
  // decodes to 2F, which fits in one byte, and F4 90 80 80 decodes to 110000, one past the last
  // character. C0 and C1 could only begin overlong forms, so they fail the layout too.
  const Case cases[] = {
      {"empty", "", true, true},
      {"plain ASCII", "Song 01.txt", true, true},
      {"nul and controls are ASCII", std::string("a\0\x1f\x7f", 4), true, true},
      {"Japanese", "夜桜の舞テスト", true, true},
      {"two-byte character", "CAFÉ", true, true},
      {"four-byte character", "\xF0\x9F\x8E\xB5", true, true},
      {"shortest three-byte form, U+0800", "\xE0\xA0\x80", true, true},
      {"shortest four-byte form, U+10000", "\xF0\x90\x80\x80", true, true},
      {"last before the surrogates, U+D7FF", "\xED\x9F\xBF", true, true},
      {"first after the surrogates, U+E000", "\xEE\x80\x80", true, true},
      {"the last character, U+10FFFF", "\xF4\x8F\xBF\xBF", true, true},
      // Laid out as UTF-8, but no valid character.
      {"overlong three-byte /", "\xE0\x80\xAF", false, true},
      {"overlong four-byte /", "\xF0\x80\x80\xAF", false, true},
      {"first surrogate half, U+D800", "\xED\xA0\x80", false, true},
      {"last surrogate half, U+DFFF", "\xED\xBF\xBF", false, true},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, true},
      {"past U+10FFFF after text", "ok\xF4\xBF\xBF\xBF", false, true},
      // Neither.
      {"overlong two-byte / (C0 is no lead byte)", "\xC0\xAF", false, false},
      {"C1 is no lead byte", "\xC1\xBF", false, false},
      {"F5 is no lead byte", "\xF5\x80\x80\x80", false, false},
      {"FF", "\xFF", false, false},
      {"lone continuation byte", "a\x80" "b", false, false},
      {"two-byte character cut off", "\xC3", false, false},
      {"three-byte character cut off", "\xE6\x9B", false, false},
      {"four-byte character cut off after text", "ab\xF0\x9F\x8E", false, false},
      {"ASCII where a continuation byte belongs", "\xE6\x9B" "A", false, false},
      {"code page 932 曲", "\x8B\xC8", false, false},
      {"code page 932 テスト", "\x83\x65\x83\x58\x83\x67", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Valid, IsValidUtf8(c.Bytes)) << c.Name;
    EXPECT_EQ(c.Layout, HasUtf8Layout(c.Bytes)) << c.Name;
  }
}

TEST(Utf8, ValidPrefixEndsWhereTheFirstInvalidCharacterBegins) {
  const struct {
    const char* Name;
    std::string Bytes;
    // Counted in bytes, not characters: "曲 01" is 3 + 1 + 2 = 6.
    size_t Prefix;
  } cases[] = {
      {"empty", "", 0},
      {"all valid", "曲 01", 6},
      {"stray byte after text", "ab\xFF" "cd", 2},
      {"cut off after a whole character", "曲\xE6\x9B", 3},
      {"surrogate half first", "\xED\xA0\x80" "a", 0},
  };
  // A cut-off character counts for nothing, so 曲 followed by E6 9B gives 3. The surrogate half
  // gives 0 although its layout is right: the prefix goes by validity.
  for (const auto& c : cases) EXPECT_EQ(c.Prefix, ValidUtf8Prefix(c.Bytes)) << c.Name;
}

}  // namespace
