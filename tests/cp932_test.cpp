// Code page 932 to UTF-8: the game's own strings, the characters glibc's other Shift-JIS gets
// wrong, and bytes that are no characters at all.
#include "platform/cp932.h"

#include <gtest/gtest.h>

namespace {

// Both texts are std::string, so their length survives a NUL byte; a plain C string would end the
// "nul inside" case at "a".
struct Case {
  const char* Name;
  std::string Cp932;
  std::string Utf8;
};

TEST(Cp932ToUtf8, ConvertsTheGamesTextsAndReplacesWhatIsNoCharacter) {
  // Some literals are split in two because a hex escape swallows every hex digit after it: \x4E
  // directly before 20044, or \xFF before a, would become one overlong escape. A byte that forms
  // no character becomes one U+FFFD (EF BF BD) and what follows is kept, as with the space after
  // \x81.
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii", "SCORE   : %07d", "SCORE   : %07d"},
      {"font failure message", "\x83\x74\x83\x48\x83\x93\x83\x67\x93\xC7\x8D\x9E\x8E\xB8\x94\x73",
       "フォント読込失敗"},
      {"font face", "\x98\x61\x93\x63\x8C\xA4\x92\x86\x8A\xDB\x83\x53\x83\x56\x83\x62\x83\x4E" "20044",
       "和田研中丸ゴシック20044"},
      {"key symbols", "\x81\xA9\x81\xAA\x81\xA8\x81\xA1\x81\xA3\x81\x9C", "←↑→■▲●"},
      {"wave dash is the fullwidth tilde", "\x81\x60", "～"},
      {"NEC special: circled one", "\x87\x40", "①"},
      {"half-width katakana", "\xB1\xB2", "ｱｲ"},
      {"cut-off lead byte at the end", "AB\x81", "AB\xEF\xBF\xBD"},
      {"lead byte before a space", "\x81 x", "\xEF\xBF\xBD x"},
      {"byte never used", "\xFF" "a", "\xEF\xBF\xBD" "a"},
      {"invalid between valid", "\x82\xA0\xFD\x82\xA2", "あ\xEF\xBF\xBDい"},
      {"nul inside", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Utf8, Cp932ToUtf8(c.Cp932)) << c.Name;
}

TEST(Cp932ToUtf8, LongTextCrossesTheConversionBuffer) {
  std::string cp932;
  std::string utf8;
  for (int i = 0; i < 500; ++i) {
    cp932 += "\x82\xA0";  // あ
    utf8 += "あ";
  }
  // By now 1000 bytes go in and 1500 must come out; the lone lead byte has to add exactly one
  // replacement mark behind them.
  cp932 += "\x81";
  utf8 += "\xEF\xBF\xBD";
  EXPECT_EQ(utf8, Cp932ToUtf8(cp932));
}

}  // namespace

namespace {

TEST(Utf8ToCp932, WritesChartTitlesAndMarksWhatCodePage932Lacks) {
  const std::pair<std::string, std::string> cases[] = {
      {"Song", "Song"},
      {"夜桜の舞", "\x96\xE9\x8D\xF7\x82\xCC\x95\x91"},
      {"～①", "\x81\x60\x87\x40"},
      {"a😀b", "a?b"},          // no place in code page 932: one mark for the whole character
      {"a\xFF" "b", "a?b"},     // not UTF-8
  };
  for (const auto& [utf8, cp932] : cases) {
    EXPECT_EQ(cp932, Utf8ToCp932(utf8)) << utf8;
    // A question mark stands for a lost character, so only texts without one can return to the
    // same UTF-8.
    if (cp932.find('?') == std::string::npos) {
      EXPECT_EQ(utf8, Cp932ToUtf8(cp932)) << "round trip";
    }
  }
}

}  // namespace
