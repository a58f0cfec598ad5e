// Title search: what folds alike (width, letter case, katakana and hiragana), stray bytes kept
// without harm, and songs found by title or file name, never across the two.
#include "songs/title_search.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs tables of cases through FoldForSearch, SearchKeyOfSong and MatchesSearch. The fold cases
// compare the folded text byte for byte with what is expected. The song cases take the path of a
// real search: a key is made from the title and file name, the typed query is folded, and the two
// are matched. Rows share no state, and a failing one prints its Name while the rest still run.
struct FoldCase {
  const char* Name;
  // A std::string rather than a const char*, so that a row can hold a nul: "a\0b" is given with
  // its length of 3 and would otherwise end after the "a".
  std::string Text;
  std::string Folded;
};

TEST(FoldForSearch, FoldsWidthLetterCaseAndKana) {
  // Some literals are split, as in "\x7f" "d", because a hex escape takes in every hex digit after
  // it: "\x7fd" would be read as one escape.
  const FoldCase cases[] = {
      {"empty", "", ""},
      {"upper case", "ABC", "abc"},
      {"full-width Latin", "ＡＢＣ", "abc"},
      {"full-width lower case", "ａｂｃ", "abc"},
      {"full-width digits and marks", "Ｎｏ．１２！", "no.12!"},
      {"accented capital", "CAFÉ", "café"},
      {"accent as a combining mark", "Cafe\xCC\x81", "café"},
      {"ligature", "ﬁre", "fire"},
      {"sharp s folds to ss", "STRAẞE", "strasse"},
      {"katakana", "ガイド", "がいど"},
      {"half-width katakana with voiced marks", "ｶﾞｲﾄﾞ", "がいど"},
      {"half-width semi-voiced mark", "ﾊﾟﾝﾁ", "ぱんち"},
      {"hiragana stays", "がいど", "がいど"},
      {"small katakana, ヴ and ヶ", "ァッヴヵヶ", "ぁっゔゕゖ"},
      {"iteration marks", "ヽヾ", "ゝゞ"},
      {"the long mark belongs to both", "ラーメン", "らーめん"},
      {"ヷ has no hiragana", "ヷ", "ヷ"},
      {"kanji and hiragana mixed with Latin", "夜桜ＭＩＸ", "夜桜mix"},
      {"control characters dropped", "a\nb\tc\x7f" "d", "abcd"},
      {"nul dropped", std::string("a\0b", 3), "ab"},
  };
  for (const FoldCase& c : cases) EXPECT_EQ(c.Folded, FoldForSearch(c.Text)) << c.Name;
}

TEST(FoldForSearch, KeepsStrayBytesAndFoldsTheTextAroundThem) {
  // Bytes that form no character must come out unchanged while their neighbours still fold. In
  // "\xF0ガ" the F0 announces four bytes but E3 is no continuation byte, so F0 stands alone and ガ
  // still becomes が.
  const FoldCase cases[] = {
      {"stray FF", "AB\xFF" "CD", "ab\xFF" "cd"},
      {"lone continuation byte", "\x80ＡＢ", "\x80" "ab"},
      {"character cut off at the end", "ＡＢ\xE3\x82", "ab\xE3\x82"},
      {"surrogate half, byte by byte", "X\xED\xA0\x80" "Y", "x\xED\xA0\x80" "y"},
      {"overlong slash", "\xC0\xAF" "A", "\xC0\xAF" "a"},
      {"a lead byte before a whole character", "\xF0ガ", "\xF0が"},
  };
  for (const FoldCase& c : cases) EXPECT_EQ(c.Folded, FoldForSearch(c.Text)) << c.Name;

  // The view ends inside a character: nothing past its end is read (the sanitizer build checks).
  const std::string whole = "Aｶ";
  // The string is 41 EF BD B6 and the view stops before B6. A fold that read on would find the
  // whole ｶ and give か instead of the two stray bytes.
  EXPECT_EQ("a\xEF\xBD", FoldForSearch(std::string_view(whole).substr(0, 3)));
}

struct SongCase {
  const char* Name;
  std::string TitleCp932;
  std::string FileName;
  std::string Query;  // as typed, folded by the test
  bool Matches;
};

TEST(SearchKeyOfSong, FindsSongsByTitleOrFileNameButNeverAcrossThem) {
  const std::string guide = "\x83\x4B\x83\x43\x83\x68";  // ガイド in code page 932
  const SongCase cases[] = {
      {"empty query matches all", guide, "a.txt", "", true},
      {"code page 932 title by hiragana", guide, "a.txt", "がいど", true},
      {"code page 932 title by half-width katakana", guide, "a.txt", "ｶﾞｲﾄﾞ", true},
      {"part of the title", "Night Fever", "nf.txt", "t fe", true},
      {"title by full-width capitals", "Night Fever", "nf.txt", "ＦＥＶＥＲ", true},
      {"file name by upper case", "Song", "night_fever.txt", "FEVER", true},
      {"not there", "Night Fever", "nf.txt", "day", false},
      {"not across title and file name", "abc", "def.txt", "cd", false},
      {"a typed line feed doesn't reach across", "abc", "def.txt", "c\nd", false},
      {"a UTF-8 file name", "x", "テスト.txt", "てすと", true},
      {"a code page 932 file name read as such", "x", "\x83\x65\x83\x58\x83\x67.txt", "てすと",
       true},
      {"its second bytes are not letters", "x", "\x83\x65\x83\x58\x83\x67.txt", "e", false},
      {"a file name neither reads, by its ASCII", "x", "\xFF\xFE" "abc.txt", "ABC", true},
      {"a title of bytes no code page has", "\xFF\xFE" "Abc", "a.txt", "abc", true},
  };
  // The query needs the same folding as the key. Folding drops the line feed, so "c\nd" is
  // searched as "cd". In the code page 932 name, 0x65 is the second byte of テ and also ASCII "e",
  // which is why a search for "e" must find nothing.
  for (const SongCase& c : cases) {
    EXPECT_EQ(c.Matches,
              MatchesSearch(SearchKeyOfSong(c.TitleCp932, c.FileName), FoldForSearch(c.Query)))
        << c.Name;
  }
}

}  // namespace
