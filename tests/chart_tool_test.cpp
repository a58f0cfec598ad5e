// The chart tool: its JSON read back with a strict reader, its warnings on small charts written
// to a temporary folder, the song list of a temporary game folder, and the built tool's exit codes.
#include "tools/autoplay.h"
#include "charting/bytes_as_text.h"
#include "tools/chart_checks.h"
#include "tools/chart_documents.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- A strict JSON reader, so that the tests see what any JSON reader would see. ----

struct Json {
  // The field has the enum's own name and hides it, so code outside compares with the enumerators,
  // as in Json::Array. A Json that nothing was read into is Null.
  enum Kind { Null, Bool, Number, String, Array, Object } Kind = Null;
  bool Boolean = false;
  std::string Text;  // a string's value, or a number exactly as written
  std::vector<Json> Items;
  // A list of pairs and not a map: it keeps the order in the text, which Keys() passes on and the
  // tests compare.
  std::vector<std::pair<std::string, Json>> Members;

  // Gives the first member of that name. A missing one throws, which ends the test as a failure
  // with the name in its message; at() in the overload below does the same for an index past the
  // end.
  const Json& operator[](const std::string& key) const {
    for (const auto& [name, value] : Members) {
      if (name == key) return value;
    }
    throw std::runtime_error("no member " + key);
  }
  const Json& operator[](size_t i) const { return Items.at(i); }
  // Reads the number from its text when asked. Int() stops at the first character that isn't a
  // digit, so "2.5" would give 2; tests that care how a number is printed compare Text instead.
  double Value() const { return std::strtod(Text.c_str(), nullptr); }
  int Int() const { return std::atoi(Text.c_str()); }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& member : Members) keys.push_back(member.first);
    return keys;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : S(text) {}

  Json Document() {
    // One value and then nothing but space is accepted, so a document with a second value or a
    // stray bracket after it fails.
    Json value = Value();
    Space();
    if (I != S.size()) Fail("text after the document");
    return value;
  }

 private:
  // Marked as never returning, so callers need no return after it. The byte in the message is
  // where reading stood, which can be a little past the start of the faulty part.
  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + " at byte " + std::to_string(I));
  }
  void Space() {
    while (I < S.size() && std::strchr(" \t\r\n", S[I])) ++I;
  }
  // Skips space first and keeps it skipped even where the character isn't there; that is harmless
  // between tokens. It isn't used inside strings, where a space counts.
  bool Take(char c) {
    Space();
    if (I < S.size() && S[I] == c) return ++I, true;
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected ") + c);
  }
  bool Word(const char* word) {
    const size_t n = std::strlen(word);
    if (S.compare(I, n, word) != 0) return false;
    I += n;
    return true;
  }
  // Gives how many digits it took, possibly none; the caller decides whether none is a fault.
  size_t Digits() {
    const size_t from = I;
    while (I < S.size() && S[I] >= '0' && S[I] <= '9') ++I;
    return I - from;
  }

  // Chooses by the first character after the space. What begins none of the other kinds is tried
  // as a number, so stray text ends in "not a value".
  Json Value() {
    Space();
    Json v;
    if (I >= S.size()) Fail("end of text");
    const char c = S[I];
    if (c == '{') {
      v.Kind = Json::Object;
      ++I;
      // The empty object is settled before the loop. After a comma the loop demands a key, so
      // {"a":1,} is refused at its closing brace.
      if (Take('}')) return v;
      do {
        Space();
        if (I >= S.size() || S[I] != '"') Fail("expected a key");
        std::string key = StringValue();
        Expect(':');
        v.Members.emplace_back(key, Value());
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      v.Kind = Json::Array;
      ++I;
      if (Take(']')) return v;
      // A trailing comma fails here as well: the value expected after it begins with ']', which is
      // no digit.
      do v.Items.push_back(Value());
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      v.Kind = Json::String;
      v.Text = StringValue();
    } else if (Word("true") || Word("false")) {
      v.Kind = Json::Bool;
      v.Boolean = S[I - 1] == 'e' && S[I - 2] == 'u';
    } else if (Word("null")) {
      v.Kind = Json::Null;
    } else {
      v.Kind = Json::Number;
      const size_t from = I;
      if (S[I] == '-') ++I;
      // A leading 0 stands alone. In "01" the 0 is taken and the 1 left over, and the caller
      // refuses it, since it expects a comma, a bracket or the end there.
      if (I < S.size() && S[I] == '0') {
        ++I;
      } else if (Digits() == 0) {
        Fail("not a value");
      }
      // The comma operator steps over the point before the digits are counted, so "1." is refused
      // while "1.0" passes. The exponent below demands a digit in the same way.
      if (I < S.size() && S[I] == '.' && (++I, Digits() == 0)) Fail("no fraction digits");
      if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
        ++I;
        if (I < S.size() && (S[I] == '+' || S[I] == '-')) ++I;
        if (Digits() == 0) Fail("no exponent digits");
      }
      // The number is kept as written. Tests can so tell "2.5" from "2.50000" and "-0" from "0".
      v.Text = S.substr(from, I - from);
    }
    return v;
  }

  unsigned Hex4() {
    if (I + 4 > S.size()) Fail("short \\u escape");
    unsigned code = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = S[I++];
      // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61) and leaves the digits as they are, so
      // one table serves both letter cases. The place in the table is the digit's value: "30C6"
      // builds up 0x3, 0x30, 0x30C, 0x30C6.
      const char* digit = std::strchr("0123456789abcdef", h | 0x20);
      if (!digit || !h) Fail("bad \\u escape");
      code = code * 16 + static_cast<unsigned>(digit - "0123456789abcdef");
    }
    return code;
  }

  // The caller must pass a whole character, with surrogate pairs joined. U+30C6 takes the
  // three-byte form: 0xE0 | 3, 0x80 | 3 and 0x80 | 6, the bytes E3 83 86.
  static void PutUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // One UTF-8 character of the raw text, checked: no stray, overlong or surrogate sequences.
  void RawCharacter(std::string& out) {
    const unsigned char c = S[I];
    // The lead byte gives the number of bytes to follow. 0x80 to 0xBF can't begin a character,
    // 0xC0 and 0xC1 would just spell ASCII in two bytes, and from 0xF5 on the code would pass
    // U+10FFFF, so all of these give -1.
    const int more = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2
                   : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (more < 0 || I + more >= S.size()) Fail("invalid UTF-8");
    // The mask keeps the lead byte's payload: 0x1F for one byte to follow, 0x0F for two, 0x07 for
    // three. Each later byte adds six bits.
    unsigned code = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      const unsigned char next = S[I + k];
      if ((next & 0xC0) != 0x80) Fail("invalid UTF-8");
      code = code << 6 | (next & 0x3F);
    }
    // Refuses codes written longer than needed, surrogates and codes past the end of Unicode. E0
    // 80 AF decodes to 0x2F, below 0x800, and fails. Two-byte forms need no test, since the lowest
    // lead allowed, 0xC2, already begins at 0x80.
    if ((more == 2 && code < 0x800) || (more == 3 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      Fail("invalid UTF-8");
    }
    out.append(S, I, more + 1);
    I += more + 1;
  }

  // The caller must have seen the opening quote at I. Escapes are decoded and raw characters
  // copied after a check, so the result is UTF-8 with neither quotes nor backslash escapes.
  std::string StringValue() {
    ++I;  // the opening quote
    std::string out;
    for (;;) {
      if (I >= S.size()) Fail("unterminated string");
      const unsigned char c = S[I];
      if (c == '"') {
        ++I;
        return out;
      }
      // JSON wants the characters below 0x20 escaped. This is what catches a printer that puts a
      // tab or a line end from a title straight into its text.
      if (c < 0x20) Fail("raw control character in a string");
      if (c != '\\') {
        RawCharacter(out);
        continue;
      }
      if (++I >= S.size()) Fail("unterminated escape");
      const char e = S[I++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = Hex4();
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (!Word("\\u")) Fail("lone high surrogate");
            const unsigned low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("bad low surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            Fail("lone low surrogate");
          }
          PutUtf8(out, code);
          break;
        }
        default: Fail("unknown escape");
      }
    }
  }

  const std::string& S;
  size_t I = 0;
};

// The text as JSON, or a test failure naming what is wrong with it.
Json ParseJson(const std::string& text) {
  // The failure is recorded and an empty Json handed back. A test that then asks it for a member
  // gets an exception and ends, with both messages shown.
  try {
    return JsonReader(text).Document();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not valid JSON: " << e.what() << "\n" << text;
    return Json{};
  }
}

// ---- Temporary files. ----

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the folder's real name over the X's, so it needs a text it may change, and
    // pattern is read again after the call. Every object has a folder of its own, which lets a
    // test hold two at once.
    std::string pattern = (fs::path(testing::TempDir()) / "korundel-chart-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    Root = pattern;
  }
  ~TempFolder() {
    // Taking the error in a variable keeps remove_all from throwing, which a destructor must not
    // do; a folder that can't be removed is left.
    std::error_code ignored;
    fs::remove_all(Root, ignored);
  }
  const fs::path& Path() const { return Root; }

  // Writes bytes to the file at name (relative to the folder), making its folders.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const fs::path file = Root / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }

 private:
  fs::path Root;
};

// The temporary folder is gone when this returns, which does no harm, as the chart has been read
// and its JSON parsed by then.
Json InspectText(const std::string& chart) {
  TempFolder folder;
  return ParseJson(InspectChartJson(folder.Write("chart.txt", chart)));
}

std::vector<std::string> Strings(const Json& array) {
  std::vector<std::string> strings;
  for (const Json& item : array.Items) strings.push_back(item.Text);
  return strings;
}

// Lines a fixed step apart, all in one lane: Numbered(650, 1, 0.5, 4) begins "1.000000,4" and
// "1.500000,4". The long charts for the limit of 600 notes are made with it.
std::string Numbered(int count, double first, double step, int lane) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += std::to_string(first + i * step) + "," + std::to_string(lane) + "\n";
  }
  return lines;
}

// ---- inspect ----

const char* const Header = "Song\n1 2 3\n0\nBASIC\n";  // the Basic notes start on line 5

struct WarningCase {
  const char* Name;
  std::string Chart;
  std::vector<std::string> Expected;  // each warning contains its fragment, in this order
};

TEST(ChartWarnings, OneSentencePerFindingWithDifficultyAndLine) {
  const WarningCase cases[] = {
      {"clean chart, all three difficulties",
       std::string(Header) + "1,1\n1.5,9\nADVANCED\n2,5\nEXTREME\n3,2\n3.1,3\n", {}},
      {"clean chart, CR LF line ends",
       "Song\r\n1 2 3\r\n0\r\nBASIC\r\n1,1\r\n2,2\r\n", {}},
      {"no BASIC line", "Song\n1 2 3\n0\nBasic\n1,1\n", {"\"BASIC\""}},
      {"BASIC with a trailing space", "Song\n1 2 3\n0\nBASIC \n1,1\n", {"\"BASIC\""}},
      {"notes start after dropped lines, counted in the line numbers",
       "Song\n1 2 3\n0\ncomment\n\nBASIC\n1,1\n2,12\n", {"Basic, line 8: lane 12"}},
      {"line that is no note, after a note",
       std::string(Header) + "1,1\nhello\n",
       {"Basic, line 6: not a note line", "Basic, line 6: the note at 0 s (frame 0) comes before "
        "the one on line 5 (1 s, frame 60); this note never appears in play"}},
      {"blank line as the first note", std::string(Header) + "\n1,1\n",
       {"Basic, line 5: a blank line"}},
      {"time without a lane", std::string(Header) + "1,1\nADVANCED\n2.5\n",
       {"Advanced, line 7: no lane after the time (\"seconds,lane\"); the game reads a note at "
        "2.5 s in lane 0"}},
      {"lanes 0, 10 and -1; 1 and 9 are fine",
       std::string(Header) + "1,0\n2,1\n3,9\n4,10\nADVANCED\nEXTREME\n5,-1\n",
       {"Basic, line 5: lane 0 is outside 1 to 9", "Basic, line 8: lane 10",
        "Extreme, line 11: lane -1"}},
      {"note a frame earlier than the one before", std::string(Header) + "2,1\n3,1\n2.99,1\n",
       {"Basic, line 7: the note at 2.99 s (frame 179) comes before the one on line 6 (3 s, "
        "frame 180); this note never appears in play, and neither does any note after it."}},
      {"note earlier in time but on the same frame only shares it",
       std::string(Header) + "1.001,1\n1,2\n", {"Basic, line 6: the note at 1 s falls on frame 60 "}},
      {"time before the play starts", std::string(Header) + "ADVANCED\n-0.25,1\n1,1\n",
       {"Advanced, line 6: the time -0.25 s is before the play starts (frame -15)"}},
      {"negative times that round to frame 0 are fine", std::string(Header) + "-0.008,1\n1,1\n",
       {}},
      {"one 60th of a second under that is not", std::string(Header) + "1,1\n-0.009,1\n",
       {"Basic, line 6: the time -0.009 s is before the play starts (frame -1)"}},
      {"each difficulty starts its own order", std::string(Header) + "5,1\nADVANCED\n1,1\n", {}},
      {"two notes on one frame, and a third",
       std::string(Header) + "0,1\n0.008,2\n0.0081,3\n",
       {"Basic, line 6: the note at 0.008 s falls on frame 0 (60 a second) like the one on line "
        "5; each extra note on a frame delays every later note by one frame",
        "Basic, line 7: the note at 0.0081 s falls on frame 0 (60 a second) like the one on "
        "line 6"}},
      {"a frame is the time in 60ths of a second rounded, not cut off",
       std::string(Header) + "0.005,1\n0.012,2\n0.017,3\n1,1\n1.0084,2\n",
       {"Basic, line 7: the note at 0.017 s falls on frame 1 "}},
      {"equal times share a frame", std::string(Header) + "ADVANCED\nEXTREME\n7,1\n7,2\n",
       {"Extreme, line 8: the note at 7 s falls on frame 420 "}},
      {"infinite, NaN and minus infinite times",
       std::string(Header) + "inf,1\nnan,2\n-infinity,3\n",
       {"Basic, line 5: the time inf is not a finite number of seconds; this note never appears",
        "Basic, line 6: the time nan is not a finite", "Basic, line 7: the time -inf is not"}},
      {"a time past the frames the game counts", std::string(Header) + "1,1\n1e9,2\n",
       {"Basic, line 6: the time 1e+09 s is beyond any frame the game counts to; this note "
        "never appears"}},
      {"notes after one that never appears get no warning of their own",
       std::string(Header) + "inf,1\n5,1\n", {"Basic, line 5: the time inf"}},
      {"more than 600 notes",
       std::string(Header) + "ADVANCED\nEXTREME\n" + Numbered(650, 1, 0.5, 4),
       {"Extreme, line 607: this is note 601 of 650; the game keeps only the first 600, so the "
        "last 50"}},
      {"exactly 600 notes", std::string(Header) + Numbered(600, 1, 0.5, 4), {}},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::string> warnings = Strings(InspectText(c.Chart)["warnings"]);
    // The counts must match, so a warning too many fails like one too few. It has to be an
    // assertion, since the loop below indexes Expected by the warnings found.
    ASSERT_EQ(c.Expected.size(), warnings.size()) << testing::PrintToString(warnings);
    for (size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_NE(std::string::npos, warnings[i].find(c.Expected[i])) << warnings[i];
    }
  }
}

// Both ends of the range are tried on either side: 0 and 60000 ms give no warning, -1 and 60001
// do. The delay itself is reported as read in all cases, not brought into range.
TEST(ChartWarnings, MusicDelayBelowZeroOrOverAMinuteOnLine3) {
  struct DelayCase {
    std::string Chart;
    int Delay;                          // as the game reads it
    std::vector<std::string> Expected;  // each warning starts with its fragment, in this order
  };
  const auto chart = [](const char* delay) {
    return "Song\n1 2 3\n" + std::string(delay) + "\nBASIC\n1,1\n";
  };
  const DelayCase cases[] = {
      {chart("-1"), -1, {"line 3: the music delay -1 ms is below 0"}},
      {chart("0"), 0, {}},
      {chart("60000"), 60000, {}},
      {chart("60001"), 60001, {"line 3: the music delay 60001 ms is over a minute"}},
      {chart("99999999"), 99999999, {"line 3: the music delay 99999999 ms is over a minute"}},
      // Without line 3 the game scans line 2 again; without BASIC the delay still counts.
      {"Song\n70000", 70000, {"line 3: the music delay 70000 ms is over", "no line from line 4"}},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.Chart);
    const Json json = InspectText(c.Chart);
    EXPECT_EQ(std::to_string(c.Delay), json["music_delay"].Text);
    const std::vector<std::string> warnings = Strings(json["warnings"]);
    ASSERT_EQ(c.Expected.size(), warnings.size()) << testing::PrintToString(warnings);
    for (size_t i = 0; i < warnings.size(); ++i)
      EXPECT_EQ(0u, warnings[i].find(c.Expected[i])) << warnings[i];
  }
}

// What the game makes of odd lines is listed as it is: "bad" becomes time 0 in lane 0, and "2.5"
// keeps its time and gets lane 0. Of 605 Advanced notes the first 600 stay, the last at 10 + 599 =
// 609 s. Extreme has no notes but still an array, so readers needn't test for it.
TEST(InspectChart, ListsExactlyTheEntriesTheGameKeeps) {
  const std::string chart = "T\n3 6 9\n250\nBASIC\n1.5,3\nbad\n2.5\nADVANCED\n" +
                            Numbered(605, 10, 1, 7) + "EXTREME\n";
  const Json json = InspectText(chart);
  EXPECT_EQ((std::vector<std::string>{"title", "title_hex", "levels", "music_delay", "notes",
                                      "warnings"}),
            json.Keys());
  EXPECT_EQ((std::vector<std::string>{"basic", "advanced", "extreme"}), json["notes"].Keys());
  const Json& levels = json["levels"];
  ASSERT_EQ(3u, levels.Items.size());
  EXPECT_EQ(3, levels[0].Int());
  EXPECT_EQ(6, levels[1].Int());
  EXPECT_EQ(9, levels[2].Int());
  EXPECT_EQ("250", json["music_delay"].Text);

  const Json& basic = json["notes"]["basic"];
  ASSERT_EQ(3u, basic.Items.size());
  const double times[] = {1.5, 0, 2.5};
  const int lanes[] = {3, 0, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(times[i], basic[i][0].Value()) << i;
    EXPECT_EQ(lanes[i], basic[i][1].Int()) << i;
  }
  const Json& advanced = json["notes"]["advanced"];
  ASSERT_EQ(600u, advanced.Items.size());
  EXPECT_EQ(609, advanced[599][0].Value());
  EXPECT_EQ(Json::Array, json["notes"]["extreme"].Kind);
  EXPECT_TRUE(json["notes"]["extreme"].Items.empty());
}

TEST(InspectChart, FileThatCannotBeOpenedReadsAsAnEmptySong) {
  TempFolder folder;
  // A folder with a chart's name exists and yet can't be read as a file, so it is tried beside a
  // path that doesn't exist. Both give zeros, empty lists and a single warning, with no exception.
  fs::create_directories(folder.Path() / "folder.txt");
  for (const fs::path& path : {folder.Path() / "missing.txt", folder.Path() / "folder.txt"}) {
    SCOPED_TRACE(path);
    const Json json = ParseJson(InspectChartJson(path.string()));
    EXPECT_EQ("", json["title"].Text);
    EXPECT_EQ("", json["title_hex"].Text);
    for (const Json& level : json["levels"].Items) EXPECT_EQ("0", level.Text);
    EXPECT_EQ("0", json["music_delay"].Text);
    for (const auto& [name, notes] : json["notes"].Members) EXPECT_TRUE(notes.Items.empty());
    const std::vector<std::string> warnings = Strings(json["warnings"]);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("can't be opened"));
  }
}

struct TitleCase {
  const char* Name;
  std::string Bytes;  // the chart's first line
  std::string Utf8;
  std::string Hex;
};

// The title is shown in two ways: decoded from code page 932 for people, and as hex of the raw
// bytes for exactness. Bytes that decode to nothing become U+FFFD one by one, so the lone 0xFF and
// the cut-off 0x83 give two of them, and just the hex still tells which they were. The control
// characters' text has its length stated because it holds a zero byte.
TEST(InspectChart, TitleIsDecodedFromCp932AndEscapedWithItsBytesInHex) {
  const TitleCase cases[] = {
      {"plain", "Song", "Song", "536f6e67"},
      {"Japanese", "\x83\x65\x83\x58\x83\x67", "テスト", "836583588367"},
      {"invalid bytes", "A\xFF\x83", "A\xEF\xBF\xBD\xEF\xBF\xBD", "41ff83"},
      {"quotes and backslash", "say \"hi\" \\o/", "say \"hi\" \\o/",
       "7361792022686922205c6f2f"},
      {"control characters", std::string("a\tb\x01\x1f\rc\0d", 9),
       std::string("a\tb\x01\x1f\rc\0d", 9), "610962011f0d630064"},
      {"empty", "", "", ""},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Json json = InspectText(c.Bytes + "\n1 1 1\n0\nBASIC\n");
    EXPECT_EQ(c.Utf8, json["title"].Text);
    EXPECT_EQ(c.Hex, json["title_hex"].Text);
  }
}

// A time is printed with the fewest digits that read back to the same double: "2.50000" as 2.5,
// and 4.9e-324, the smallest double above 0, as 5e-324. JSON has no infinite or NaN numbers, so
// those become strings, and 1e400 overflows to "inf".
TEST(InspectChart, TimesReadBackToTheSameDoubleInTheirShortestForm) {
  struct TimeCase {
    const char* Written;  // as in the chart
    const char* Printed;  // as in the JSON
  };
  const TimeCase cases[] = {
      {"5", "5"},
      {"0.1", "0.1"},
      {"123.456", "123.456"},
      {"1e-7", "1e-07"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"2.50000", "2.5"},
      {"-0", "-0"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"4.9e-324", "5e-324"},
      {"0x1p-3", "0.125"},
      {"1e400", "\"inf\""},
      {"-INF", "\"-inf\""},
      {"nan", "\"nan\""},
      {"-nan", "\"nan\""},
  };
  std::string notes;
  // The cases share one chart, one note a line, so case i is entry i of the Basic list.
  // Out-of-order times are listed all the same, as the list shows what was read and not what
  // appears in play.
  for (const TimeCase& c : cases) notes += std::string(c.Written) + ",1\n";
  const Json json = InspectText(std::string(Header) + notes);
  const Json& basic = json["notes"]["basic"];
  ASSERT_EQ(std::size(cases), basic.Items.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Written);
    const Json& time = basic[i][0];
    const double expected = std::strtod(cases[i].Written, nullptr);
    // A string in place of a number is right just for a time that isn't finite; such a value is
    // then not compared bit by bit, since NaNs may differ in their bits.
    if (time.Kind == Json::String) {
      EXPECT_EQ(cases[i].Printed, "\"" + time.Text + "\"");
      EXPECT_FALSE(std::isfinite(expected));
      continue;
    }
    EXPECT_EQ(cases[i].Printed, time.Text);
    const double read = time.Value();
    // Compares the bits, because == would call -0 and 0 equal and miss a lost sign.
    EXPECT_EQ(0, std::memcmp(&expected, &read, sizeof read)) << "read back as " << read;
  }
}

// ---- file names ----

TEST(FileNameText, Utf8NamesStayAndOthersAreDecodedFromCp932) {
  // The rule is all or nothing: a name that is valid UTF-8 as a whole stays, otherwise all its
  // bytes are read as code page 932. 8B C8 can't be UTF-8, as 8B doesn't begin a character.
  const std::pair<std::string, std::string> cases[] = {
      {"song.txt", "song.txt"},
      {"曲.txt", "曲.txt"},
      {"\xF0\x9F\x8E\xB5.txt", "\xF0\x9F\x8E\xB5.txt"},    // a four-byte character
      {"\x8B\xC8.txt", "曲.txt"},                           // code page 932
      {"\xC0\xAF", "ﾀｯ"},         // an overlong "/" is no UTF-8: two half-width katakana
      {"\xED\xBF\xBF", "暠ｿ"},    // U+DFFF, a surrogate, is no UTF-8 either
      {"\xE6\x9B", "譖"},          // the first two bytes of "曲" in UTF-8, cut off
      {"\xFF", "\xEF\xBF\xBD"},   // neither
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(text, FileNameText(bytes)) << bytes;
}

// ---- list ----

TEST(ListSongs, SongsInSelectOrderAtMostThirtyWithTheirMusic) {
  TempFolder game;
  // 33 charts: "a00" .. "a31" and "B", listed in case-insensitive order, so "B" comes last.
  for (int i = 0; i < 32; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "a%02d", i);
    game.Write(std::string("txt/") + name + ".txt",
               "Title " + std::to_string(i) + "\n1 2 3\n0\nBASIC\n1,1\nADVANCED\n1,1\n2,2\n");
  }
  // Sorted after all the "a" names, this one falls beyond the 30 kept. In plain byte order 'B'
  // would come before 'a' and push its way into the list.
  game.Write("txt/B.txt", "late\n");
  game.Write("txt/A.txt", "\x83\x65\n4 5 6\n0\nBASIC\n1,1\n");  // sorts before "a00"
  game.Write("txt/.hidden.txt", "hidden\n");
  fs::create_directories(game.Path() / "txt/a00-folder");
  game.Write("music/A.mp3", "");
  game.Write("music/a00.mp3", "");
  // A music file has to be a regular file in the end: the folder doesn't count, and the link below
  // does, because it leads to one.
  fs::create_directories(game.Path() / "music/a01.mp3");  // a folder is no music
  fs::create_symlink(game.Path() / "music/a00.mp3", game.Path() / "music/a02.mp3");

  const Json list = ParseJson(ListSongsJson(game.Path().string()));
  ASSERT_EQ(Json::Array, list.Kind);
  ASSERT_EQ(30u, list.Items.size());
  const Json& first = list[0];
  EXPECT_EQ((std::vector<std::string>{"index", "pack", "file", "base_name", "title", "levels",
                                      "counts", "music", "music_found"}),
            first.Keys());
  EXPECT_EQ("", first["pack"].Text);
  EXPECT_EQ("A.txt", first["file"].Text);
  EXPECT_EQ("A", first["base_name"].Text);
  EXPECT_EQ("テ", first["title"].Text);
  EXPECT_EQ("4", first["levels"][0].Text);
  EXPECT_EQ("music/A.mp3", first["music"].Text);
  EXPECT_TRUE(first["music_found"].Boolean);
  // A.txt holds place 0, so entry i is chart a(i-1) and the list ends with a28. The hidden file
  // and the folder in txt/ would shift these names if they were taken in.
  for (int i = 1; i < 30; ++i) {
    SCOPED_TRACE(i);
    const Json& song = list[i];
    char name[16];
    std::snprintf(name, sizeof name, "a%02d", i - 1);
    EXPECT_EQ(i, song["index"].Int());
    EXPECT_EQ(std::string(name) + ".txt", song["file"].Text);
    EXPECT_EQ("Title " + std::to_string(i - 1), song["title"].Text);
    const std::vector<int> counts = {song["counts"][0].Int(), song["counts"][1].Int(),
                                     song["counts"][2].Int()};
    EXPECT_EQ((std::vector<int>{1, 2, 0}), counts);
    EXPECT_EQ(Json::Bool, song["music_found"].Kind);
    // Entry 1 is a00 with a real file and entry 3 is a02 with the link. Entry 2 is a01, whose
    // music is a folder.
    EXPECT_EQ(i == 1 || i == 3, song["music_found"].Boolean);
  }
}

// The base name, the file's name without its extension, decides which chart and which music are
// read. The files "ab" and "ab.txt" both list the title in ab.txt, so "short name" appears
// nowhere. The file member still shows each name as it is in the folder.
TEST(ListSongs, NamesAndChartPathsFollowTheGamesBaseName) {
  TempFolder game;
  game.Write("txt/\x8B\xC8.txt", "Kyoku\n");        // a code page 932 file name
  game.Write("txt/ab", "short name\n");              // base name "ab": reads txt/ab.txt
  game.Write("txt/ab.txt", "from ab.txt\n");
  game.Write("txt/x.TXT", "upper case\n");            // base name "x": txt/x.txt is x.TXT
  game.Write("music/\x8B\xC8.mp3", "");

  // A slash at the end of the game folder's path must make no difference to the paths built from
  // it.
  const Json list = ParseJson(ListSongsJson(game.Path().string() + "/"));
  ASSERT_EQ(4u, list.Items.size());
  const std::vector<std::vector<std::string>> expected = {
      {"ab", "ab", "from ab.txt", "music/ab.mp3"},
      {"ab.txt", "ab", "from ab.txt", "music/ab.mp3"},
      {"x.TXT", "x", "upper case", "music/x.mp3"},
      {"曲.txt", "曲", "Kyoku", "music/曲.mp3"},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i][0], list[i]["file"].Text);
    EXPECT_EQ(expected[i][1], list[i]["base_name"].Text);
    EXPECT_EQ(expected[i][2], list[i]["title"].Text);
    EXPECT_EQ(expected[i][3], list[i]["music"].Text);
    EXPECT_EQ(i == 3, list[i]["music_found"].Boolean);
  }
}

// With the second argument true, the packs are listed too: songs at the top first, then pack by
// pack. Packs sort with letter case aside, so pack1 comes before Pack2, which byte order would
// turn round. Folders within a pack are passed over.
TEST(ListSongs, EveryLibrarySongTopSongsFirstThenEachPackWithTheMusicTheGamePlays) {
  TempFolder game;
  game.Write("txt/z.txt", "Top\n");
  game.Write("txt/Pack2/b.txt", "B\n");
  game.Write("txt/Pack2/A.txt", "A\n4 5 6\n0\nBASIC\n1,1\n");
  game.Write("txt/pack1/c.txt", "C\n");
  game.Write("txt/pack1/inner/d.txt", "a folder in a pack is passed over\n");
  game.Write("txt/\x8B\xC8/s.txt", "S\n");  // a pack named in code page 932
  game.Write("music/z.wav", "");
  game.Write("music/z.Flac", "");  // of the formats, the first found: FLAC before WAV
  game.Write("music/Pack2/A.mp3", "");
  game.Write("music/Pack2/A.opus", "");  // MP3 before Opus
  game.Write("music/PACK1/C.MP3", "");  // a pack's music folder in another letter case
  game.Write("music/\x8B\xC8/s.mp3", "");
  // Kept to compare afterwards: a listing that changed the process's working folder and didn't put
  // it back would upset relative paths in whatever runs next.
  const fs::path before = fs::current_path();

  const Json list = ParseJson(ListSongsJson(game.Path().string(), true));
  EXPECT_EQ(before, fs::current_path()) << "the working folder is as it was";
  const std::vector<std::vector<std::string>> expected = {  // pack, file, base_name, title, music
      {"", "z.txt", "z", "Top", "music/z.Flac"},
      {"pack1", "pack1/c.txt", "pack1/c", "C", "music/PACK1/C.MP3"},
      {"Pack2", "Pack2/A.txt", "Pack2/A", "A", "music/Pack2/A.mp3"},
      {"Pack2", "Pack2/b.txt", "Pack2/b", "B", "music/Pack2/b.mp3"},
      {"曲", "曲/s.txt", "曲/s", "S", "music/曲/s.mp3"},
  };
  ASSERT_EQ(expected.size(), list.Items.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<int>(i), list[i]["index"].Int());
    EXPECT_EQ(expected[i][0], list[i]["pack"].Text);
    EXPECT_EQ(expected[i][1], list[i]["file"].Text);
    EXPECT_EQ(expected[i][2], list[i]["base_name"].Text);
    EXPECT_EQ(expected[i][3], list[i]["title"].Text);
    EXPECT_EQ(expected[i][4], list[i]["music"].Text);
    // Pack2/b is the one song without music. Its path is still given, with the extension .mp3, and
    // music_found says that nothing is there.
    EXPECT_EQ(i != 3, list[i]["music_found"].Boolean);
  }
  EXPECT_EQ("6", list[2]["levels"][2].Text);
  EXPECT_EQ("1", list[2]["counts"][0].Text);
  // A game folder's rule: the top songs alone, the packs' folders passed over.
  EXPECT_EQ(1u, ParseJson(ListSongsJson(game.Path().string(), false)).Items.size());
}

TEST(ListSongs, EmptyChartFolderIsAnEmptyList) {
  TempFolder game;
  fs::create_directories(game.Path() / "txt");
  const Json list = ParseJson(ListSongsJson(game.Path().string()));
  EXPECT_EQ(Json::Array, list.Kind);
  EXPECT_TRUE(list.Items.empty());
}

// ---- the printed documents, byte for byte, as scripts and diffs see them ----

TEST(ChartToolDocuments, IndentedWithRowsOnOneLine) {
  TempFolder game;
  const std::string chart =
      game.Write("txt/s.txt", "a\t\"\x83\x65\n1 2 3\n-1\nBASIC\n1.5,3\n2,2\nADVANCED\n");
  game.Write("music/s.mp3", "");
  TempFolder empty;
  fs::create_directories(empty.Path() / "txt");
  AutoplayOptions shortSong;
  // At 0.3 s the sound lasts 18 frames and starts in play frame 2, so the play ends after 20. The
  // first note has spawned by then but its press would come in frame 95, so it is DROPPED; the
  // second, due in frame 30, is NEVER spawned.
  shortSong.LengthSeconds = 0.3;

  const std::pair<std::string, std::string> cases[] = {  // printed, expected
      {InspectChartJson(chart),
       "{\n"
       "  \"title\": \"a\\u0009\\\"テ\",\n"
       "  \"title_hex\": \"6109228365\",\n"
       "  \"levels\": [1, 2, 3],\n"
       "  \"music_delay\": -1,\n"
       "  \"notes\": {\n"
       "    \"basic\": [\n"
       "      [1.5, 3],\n"
       "      [2, 2]\n"
       "    ],\n"
       "    \"advanced\": [],\n"
       "    \"extreme\": []\n"
       "  },\n"
       "  \"warnings\": [\n"
       "    \"line 3: the music delay -1 ms is below 0; the music can't start before the play, so "
       "the game starts it at once, in the play's first frame.\"\n"
       "  ]\n"
       "}\n"},
      {ListSongsJson(game.Path().string()),
       "[\n"
       "  {\"index\": 0, \"pack\": \"\", \"file\": \"s.txt\", \"base_name\": \"s\", \"title\": \"a\\u0009\\\"テ\", "
       "\"levels\": [1, 2, 3], \"counts\": [2, 0, 0], \"music\": \"music/s.mp3\", "
       "\"music_found\": true}\n"
       "]\n"},
      {ListSongsJson(empty.Path().string()), "[]\n"},
      {AutoplayJson(game.Write("play.txt", "T\n1 2 3\n0\nBASIC\n0,1\n0.5,3\n"), shortSong),
       "{\n"
       "  \"frames\": 20,\n"
       "  \"score\": 0,\n"
       "  \"max_combo\": 0,\n"
       "  \"perfect\": 0,\n"
       "  \"good\": 0,\n"
       "  \"miss\": 0,\n"
       "  \"rank\": \"C\",\n"
       "  \"speed\": 1,\n"
       "  \"visible_ms\": 1567,\n"
       "  \"lanes\": \"off\",\n"
       "  \"seed\": null,\n"
       "  \"notes\": [\n"
       "    {\"slot\": 0, \"lane\": 1, \"note_frame\": 0, \"spawned_at\": 1, \"result\": \"DROPPED\", "
       "\"at\": null},\n"
       "    {\"slot\": 1, \"lane\": 3, \"note_frame\": 30, \"spawned_at\": null, \"result\": "
       "\"NEVER\", \"at\": null}\n"
       "  ]\n"
       "}\n"},
      {AutoplayJson(game.Write("none.txt", "T\n1 2 3\n250\n"), {}),
       "{\n"
       "  \"frames\": 18,\n"
       "  \"score\": 0,\n"
       "  \"max_combo\": 0,\n"
       "  \"perfect\": 0,\n"
       "  \"good\": 0,\n"
       "  \"miss\": 0,\n"
       "  \"rank\": \"C\",\n"
       "  \"speed\": 1,\n"
       "  \"visible_ms\": 1567,\n"
       "  \"lanes\": \"off\",\n"
       "  \"seed\": null,\n"
       "  \"notes\": []\n"
       "}\n"},
  };
  for (const auto& [printed, expected] : cases) EXPECT_EQ(expected, printed);
}

// ---- the built tool ----

struct ToolRun {
  // The exit code, or -1 where the command couldn't be started or was ended by a signal, so that
  // no such run passes for an exit code of the tool's.
  int Code;
  std::string Out;
};

// Runs a shell command: its exit code and standard output.
ToolRun RunCommand(const std::string& command) {
  // popen hands over standard output alone. Standard error goes to the test's own unless the
  // command redirects it.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  // The pipe has been read to its end by now, so the command was never stuck writing to a full
  // pipe, and pclose waits for it and gives its status.
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Tells three outcomes apart: 2 for arguments the tool can't use, 1 for a list it can't make, 0
// otherwise. Most checks run the built program, so without its path the test is skipped.
TEST(ChartTool, ExitCodes) {
#ifndef KORUNDEL_CHART_TOOL
  GTEST_SKIP() << "the tool's path is not known to this build";
#else
  TempFolder folder;
  const std::string tool = KORUNDEL_CHART_TOOL;
  // Runs in an empty folder, where the names c.txt and s.mid lead to nothing. The 2 expected below
  // has to come from the arguments, whether or not the files exist.
  const std::string cd = "cd '" + folder.Path().string() + "' && '" + tool + "'";

  for (const char* arguments :
       {"", " frobnicate", " inspect", " inspect a b", " list a b", " --versio", " autoplay",
        " autoplay c.txt", " autoplay c.txt hard", " autoplay c.txt basic --length",
        " autoplay c.txt basic --length -1", " autoplay c.txt basic --length ten",
        " autoplay c.txt basic --press 1:0", " autoplay c.txt basic --press 2:5,",
        " autoplay c.txt basic --frob 1", " import-midi", " import-midi s.mid --onset -1",
        " import-midi s.mid --latency 60001", " import-midi s.mid --gaps 1,2",
        " import-midi s.mid --levels 1,2,1001", " import-midi s.mid --pitches 40",
        " list --songs", " list --songs 31", " list --songs ALL", " list . --songs all,30"}) {
    SCOPED_TRACE(arguments);
    // The first run checks that standard output stays empty, so a script reading it gets no half
    // document. The second joins both streams and looks for the usage text there.
    const ToolRun quiet = RunCommand(cd + arguments + " 2>/dev/null");
    EXPECT_EQ(2, quiet.Code);
    EXPECT_EQ("", quiet.Out);
    EXPECT_NE(std::string::npos, RunCommand(cd + arguments + " 2>&1").Out.find("usage"));
  }

  const ToolRun missing = RunCommand(cd + " list 2>/dev/null");  // no txt folder here
  EXPECT_EQ(1, missing.Code);
  EXPECT_EQ("ファイル一覧を取得できませんでした\n", missing.Out);

  // A chart that can't be opened isn't a failure of inspect: it prints a full document whose one
  // warning says so, and exits with 0.
  const ToolRun unopenable = RunCommand(cd + " inspect nothing.txt 2>/dev/null");
  EXPECT_EQ(0, unopenable.Code);
  EXPECT_EQ(1u, Strings(ParseJson(unopenable.Out)["warnings"]).size());

  folder.Write("txt/s.txt", "S\n");
  const ToolRun list = RunCommand(cd + " list 2>/dev/null");
  EXPECT_EQ(0, list.Code);
  EXPECT_EQ("s.txt", ParseJson(list.Out)[0]["file"].Text);
#endif
}

TEST(ChartTool, ListTakesTheGamesRuleForTheFolderUnlessSongsSaysOtherwise) {
#ifndef KORUNDEL_CHART_TOOL
  GTEST_SKIP() << "the tool's path is not known to this build";
#else
  // A game folder and the player's own song folder alike: 32 songs at the top and a pack of 2,
  // so 30 listed (the last "s7", "s8" and "s9" sorting after "s31") and 2 left out, or all 34.
  TempFolder home;
  for (const std::string folder : {"game/txt/", "data/korundel/txt/"}) {
    for (int i = 0; i < 32; ++i) home.Write(folder + "s" + std::to_string(i) + ".txt", "S\n");
    home.Write(folder + "pack/a.txt", "A\n");
    home.Write(folder + "pack/b.txt", "B\n");
  }
  // The link leads to the player's song folder under another path, so the tool has to know the
  // folder by where it is and not by how it was written.
  fs::create_directory_symlink(home.Path() / "data/korundel", home.Path() / "mine");
  const std::string root = home.Path().string();
  const std::string settingsFile = root + "/config/korundel/settings.ini";
  // HOME and the XDG variables point into the temporary folder. The settings and the song folder
  // the tool finds are then the test's, and whoever runs the tests keeps their own out of it.
  const std::string list = "cd '" + root + "' && HOME='" + root + "' XDG_CONFIG_HOME='" + root +
                           "/config' XDG_DATA_HOME='" + root + "/data' '" + KORUNDEL_CHART_TOOL +
                           "' list ";
  const auto text = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };

  struct RuleCase {
    const char* Name;
    const char* Settings;  // the settings file, or nullptr for none
    const char* Arguments;
    size_t Listed;
  };
  // What wins, from strongest to weakest: the --songs option, the settings file, and the kind of
  // folder, 30 for a game folder and all for the player's own. A settings value that can't be used
  // counts as none.
  const RuleCase cases[] = {
      {"a game folder", nullptr, "game", 30},
      {"the player's own folder, by a link to it", nullptr, "mine", 34},
      {"settings: all, a game folder", "[library]\nsongs = all\n", "game", 34},
      {"settings: 30, the player's folder", "[library]\nsongs = 30\n", "mine", 30},
      {"settings it can't use", "[library]\nsongs = some\n", "game", 30},
      {"--songs all", nullptr, "game --songs all", 34},
      {"--songs 30", nullptr, "mine --songs 30", 30},
      {"--songs 30 over the settings' all", "[library]\nsongs = all\n", "--songs 30 mine", 30},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears the file of the case before, so that a case without settings really has none.
    // Removing a file that isn't there is no error.
    fs::remove(settingsFile);
    if (c.Settings) home.Write("config/korundel/settings.ini", c.Settings);
    const ToolRun run = RunCommand(list + c.Arguments + " 2>'" + root + "/err'");
    EXPECT_EQ(0, run.Code);
    const Json songs = ParseJson(run.Out);
    ASSERT_EQ(c.Listed, songs.Items.size());
    // By name the songs run s0, s1, s10 to s19, s2, s20 to s29, s3, s30, s31, s4 and so on, which
    // makes s7 the 30th. With all 34 listed the pack's two come last.
    EXPECT_EQ(c.Listed == 30 ? "s7.txt" : "pack/b.txt", songs[c.Listed - 1]["file"].Text);
    const std::string said = text(root + "/err");
    // Both sides must agree, so the notice has to be there when songs were left out and absent
    // when none were. It counts the 2 at the top, 32 less 30, and not the pack's songs.
    EXPECT_EQ(c.Listed == 30,
              said.find("korundel-chart: 2 chart names past the first 30 are left out; --songs "
                        "all lists them\n") != std::string::npos)
        << said;
    if (c.Settings) {
      EXPECT_EQ(c.Settings, text(settingsFile)) << "the settings file is only read";
    }
  }
#endif
}

// Help that was asked for is output and no error: it goes to standard output with exit code 0, so
// it can be piped, while the usage text after bad arguments goes to standard error with 2.
TEST(ChartTool, HelpAndVersionOnStandardOutput) {
#ifndef KORUNDEL_CHART_TOOL
  GTEST_SKIP() << "the tool's path is not known to this build";
#else
  const std::string tool = std::string("'") + KORUNDEL_CHART_TOOL + "'";
  struct HelpCase {
    const char* Arguments;
    std::vector<std::string> Shown;  // each somewhere in the help
  };
  const HelpCase cases[] = {
      {" --help", {"inspect", "list", "autoplay", "import-midi", "--version"}},
      {" autoplay --help", {"CHART_FILE", "DIFFICULTY", "--length", "--offset", "--speed", "--press"}},
      {" list --help", {"GAME_FOLDER", "--songs"}},
      {" import-midi -h",
       {"SONG.mid", "--title", "--track", "--pitches", "--onset", "--lead-in", "--latency",
        "--gaps", "--levels"}},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.Arguments);
    const ToolRun help = RunCommand(tool + c.Arguments + " 2>/dev/null");
    EXPECT_EQ(0, help.Code);
    for (const std::string& shown : c.Shown) EXPECT_NE(std::string::npos, help.Out.find(shown)) << shown;
    // The order of the redirections matters: standard error is first sent to the pipe, then
    // standard output is dropped. The other way round both would be dropped and the check would
    // pass whatever was said.
    EXPECT_EQ("", RunCommand(tool + c.Arguments + " 2>&1 >/dev/null").Out);
  }
  const ToolRun version = RunCommand(tool + " --version");
  EXPECT_EQ(0, version.Code);
  EXPECT_EQ("korundel-chart " KORUNDEL_VERSION "\n", version.Out);
#endif
}

// ---- autoplay ----

Json Autoplay(const std::string& chart, const AutoplayOptions& options) {
  TempFolder folder;
  return ParseJson(AutoplayJson(folder.Write("chart.txt", chart), options));
}

// Each note as "slot lane spawned_at result at".
std::vector<std::string> Fates(const Json& play) {
  std::vector<std::string> fates;
  // A null has no text of its own, so it is written out as "null"; without that, a note that never
  // spawned would show as a gap.
  const auto text = [](const Json& value) { return value.Kind == Json::Null ? "null" : value.Text; };
  for (const Json& note : play["notes"].Items)
    fates.push_back(text(note["slot"]) + " " + text(note["lane"]) + " " + text(note["spawned_at"]) +
                    " " + text(note["result"]) + " " + text(note["at"]));
  return fates;
}

// A note spawns a frame after its own at the earliest, one note a frame, and the press comes 94
// frames after the spawn: 1 + 94 = 95 and 2 + 94 = 96. A note not hit is a MISS 101 frames after
// its spawn, 62 + 101 = 163.
TEST(Autoplay, PerfectTimingPressesTheMiddleOfEachWindow) {
  // Two notes share frame 0, so the one at 1 s spawns a frame late; lane 12 never shows, and
  // the note back in time never spawns.
  const Json play = Autoplay("T\n1 2 3\n0\nBASIC\n0,1\n0,7\n1,12\n0.5,3\n", {});
  EXPECT_EQ((std::vector<std::string>{"0 1 1 PERFECT 95", "1 7 2 PERFECT 96", "2 12 62 MISS 163",
                                      "3 3 null NEVER null"}),
            Fates(play));
  // The million points are shared among all four notes, 250000 each, including the one that can't
  // be hit and the one that never spawns. Two hits give 500000.
  EXPECT_EQ(2 * 250000, play["score"].Int());
  EXPECT_EQ("B", play["rank"].Text);
  EXPECT_EQ(1, play["miss"].Int());
  EXPECT_EQ(164, play["frames"].Int()) << "the play ends once every note has settled";
}

// A note is seen for the 94 frames from spawn to press, 1566.7 ms at speed 1, and the speed
// divides that: 6267 ms at 0.25, 627 at 2.5, 392 at 4. Spawns, presses and results must stay the
// same at every speed, so the fates at the default speed serve as the measure for the others.
TEST(Autoplay, TheSpeedMovesPicturesOnlyAndSaysHowLongANoteIsSeen) {
  const std::string chart = "T\n1 2 3\n0\nBASIC\n0,1\n0,7\n1,12\n0.5,3\n2,9\n2.05,9\n";
  const std::vector<std::string> fates = Fates(Autoplay(chart, {}));
  const struct {
    int Quarters;
    const char* Speed;
    int VisibleMs;
  } cases[] = {{1, "0.25", 6267}, {4, "1", 1567}, {10, "2.5", 627}, {16, "4", 392}};
  for (const auto& c : cases) {
    AutoplayOptions options;
    options.SpeedQuarters = c.Quarters;
    const Json play = Autoplay(chart, options);
    EXPECT_EQ(fates, Fates(play)) << c.Speed;
    EXPECT_EQ(c.Speed, play["speed"].Text) << c.Speed;
    EXPECT_EQ(c.VisibleMs, play["visible_ms"].Int()) << c.Speed;
  }
#ifdef KORUNDEL_CHART_TOOL
  TempFolder folder;
  const std::string command = std::string("'") + KORUNDEL_CHART_TOOL + "' autoplay '" +
                              folder.Write("chart.txt", chart) + "' basic --speed ";
  const ToolRun run = RunCommand(command + "3");
  ASSERT_EQ(0, run.Code);
  EXPECT_EQ(fates, Fates(ParseJson(run.Out)));
  EXPECT_EQ(522, ParseJson(run.Out)["visible_ms"].Int());
  // Too low, too high, between two steps, no number, negative and empty: each gets the same single
  // line, compared whole, so no usage text may follow it.
  for (const char* bad : {"0", "4.25", "1.1", "fast", "-1", ""}) {
    const ToolRun refused = RunCommand(command + "'" + bad + "' 2>&1");
    EXPECT_EQ(2, refused.Code) << bad;
    EXPECT_EQ("korundel-chart: --speed takes 0.25 to 4 in steps of 0.25\n", refused.Out) << bad;
  }
#endif
}

// Mirror turns lane n into 10 - n, so 1 and 9 change places and 5 stays. A shuffle is nine digits,
// where digit n is the new lane of lane n: in 176283945 the fifth is 8 and the ninth 5, so lanes
// 1, 5, 9 play in 1, 8, 5. Spawn and press frames don't change with the lanes.
TEST(Autoplay, TheLaneOrderPlaysEachNoteInItsLaneAndSaysItsSeed) {
  // Lanes 1, 5, 9 and 12, which no order moves.
  const std::string chart = "T\n1 2 3\n0\nBASIC\n0,1\n0.2,5\n0.4,9\n0.6,12\n";
  const struct {
    const char* Arguments;
    const char* Lanes;
    const char* Seed;
    std::vector<std::string> Fates;
  } cases[] = {
      {"", "off", "null", {"0 1 1 PERFECT 95", "1 5 13 PERFECT 107", "2 9 25 PERFECT 119", "3 12 37 MISS 138"}},
      {"--lanes mirror", "mirror", "null", {"0 9 1 PERFECT 95", "1 5 13 PERFECT 107", "2 1 25 PERFECT 119", "3 12 37 MISS 138"}},
      // LaneShuffle(1) is 176283945, LaneShuffle(0) 632547189.
      {"--lanes random --seed 1", "random", "1", {"0 1 1 PERFECT 95", "1 8 13 PERFECT 107", "2 5 25 PERFECT 119", "3 12 37 MISS 138"}},
      {"--lanes RANDOM", "random", "0", {"0 6 1 PERFECT 95", "1 4 13 PERFECT 107", "2 9 25 PERFECT 119", "3 12 37 MISS 138"}},
      {"--lanes s-random --seed 4294967295", "s-random", "4294967295", {}},
  };
#ifndef KORUNDEL_CHART_TOOL
  GTEST_SKIP() << "the tool's path is not known to this build";
#else
  TempFolder folder;
  const std::string command = std::string("'") + KORUNDEL_CHART_TOOL + "' autoplay '" +
                              folder.Write("chart.txt", chart) + "' basic ";
  for (const auto& c : cases) {
    const ToolRun run = RunCommand(command + c.Arguments);
    ASSERT_EQ(0, run.Code) << c.Arguments;
    const Json play = ParseJson(run.Out);
    EXPECT_EQ(c.Lanes, play["lanes"].Text) << c.Arguments;
    EXPECT_EQ(c.Seed, play["seed"].Kind == Json::Null ? "null" : play["seed"].Text) << c.Arguments;
    // The s-random case gives no fates, so for it the order's name, the seed and the three hits
    // are checked, but not the lanes.
    if (!c.Fates.empty()) {
      EXPECT_EQ(c.Fates, Fates(play)) << c.Arguments;
    }
    EXPECT_EQ(3, play["perfect"].Int()) << c.Arguments;
  }
  // Seeds are 32-bit numbers, up to 4294967295, and one more is refused. A seed without a random
  // order is refused too and not ignored.
  const struct {
    const char* Arguments;
    const char* Said;
  } refused[] = {
      {"--lanes spiral", "korundel-chart: --lanes takes off, mirror, random or s-random\n"},
      {"--lanes random --seed -1", "korundel-chart: --seed takes a number from 0 to 4294967295\n"},
      {"--lanes random --seed 4294967296", "korundel-chart: --seed takes a number from 0 to 4294967295\n"},
      {"--lanes random --seed 1x", "korundel-chart: --seed takes a number from 0 to 4294967295\n"},
      {"--lanes mirror --seed 3", "korundel-chart: --seed goes with --lanes random or s-random\n"},
      {"--seed 3", "korundel-chart: --seed goes with --lanes random or s-random\n"},
  };
  for (const auto& r : refused) {
    const ToolRun run = RunCommand(command + r.Arguments + " 2>&1");
    EXPECT_EQ(2, run.Code) << r.Arguments;
    EXPECT_EQ(r.Said, run.Out) << r.Arguments;
  }
#endif
}

// With presses given, as lane and frame, autoplay adds none of its own. The press in frame 92 is
// three frames before the middle of the window, 95, and counts as GOOD. The note in lane 4 is left
// alone and missed at 13 + 101 = 114.
TEST(Autoplay, GivenPressesAreTheOnlyOnes) {
  AutoplayOptions options;
  options.PressGiven = true;
  options.Presses = {{1, 92}, {2, 95}, {1, 200}};  // GOOD; a lane with no note; after the end
  const Json play = Autoplay("T\n1 2 3\n0\nBASIC\n0,1\n0.2,4\n", options);
  EXPECT_EQ((std::vector<std::string>{"0 1 1 GOOD 92", "1 4 13 MISS 114"}), Fates(play));
  // Two notes are worth 500000 each, and a GOOD gives 70 % of that.
  EXPECT_EQ(350000, play["score"].Int());
  EXPECT_EQ(1, play["max_combo"].Int());
}

// A part includes a note exactly on its end point, so 2 s to 4 s holds three notes. In a loop the
// end point is the next lap's start, so the note at 4 s gives way to the one at 2 s, in frame 240,
// and a lap has two: 50 * 2 = 100. Frames are play time: 2 s of chart at 1.5 is 1333 ms, 80
// frames.
TEST(Autoplay, APracticePlayHoldsThePartsNotesAtItsRate) {
  // Notes at 1 s to 5 s in lanes 1 to 5. From 2 s, the play begins at chart 0 s: at 0.5 every
  // note is twice as many frames from the play's start as at 1.
  const std::string chart = "T\n1 2 3\n0\nBASIC\n1,1\n2,2\n3,3\n4,4\n5,5\n";
  const struct {
    PracticeChoice Choice;
    std::vector<std::string> Notes;  // the first ones, as "lane note_frame result"
    int Count;
  } cases[] = {
      {{2000, 4000, 1, false}, {"2 120 PERFECT", "3 180 PERFECT", "4 240 PERFECT"}, 3},
      {{2000, 4000, 0.5, false}, {"2 240 PERFECT", "3 360 PERFECT", "4 480 PERFECT"}, 3},
      // From 2.5 s the play begins at chart 1 s, 2 s before the note at 3 s: 1333 ms at 1.5.
      {{2500, 5000, 1.5, false}, {"3 80 PERFECT", "4 120 PERFECT", "5 160 PERFECT"}, 3},
      // A loop: the end point is the next lap's start, 2 s of play on; 50 laps of 2 notes.
      {{2000, 4000, 1, true}, {"2 120 PERFECT", "3 180 PERFECT", "2 240 PERFECT", "3 300 PERFECT"}, 100},
  };
  for (const auto& c : cases) {
    AutoplayOptions options;
    options.Practice = c.Choice;
    const Json play = Autoplay(chart, options);
    std::vector<std::string> notes;
    for (const Json& note : play["notes"].Items)
      if (notes.size() < c.Notes.size())
        notes.push_back(note["lane"].Text + " " + note["note_frame"].Text + " " + note["result"].Text);
    const std::string name = std::to_string(c.Choice.Rate) + (c.Choice.Loop ? " loop" : "");
    EXPECT_EQ(c.Notes, notes) << name;
    // Counts over the whole play, while the list above holds just the first notes; for the loop
    // this is what shows that all 50 laps were played.
    EXPECT_EQ(c.Count, play["perfect"].Int()) << name;
    EXPECT_EQ(0, play["miss"].Int() + play["good"].Int()) << name;
  }
#ifdef KORUNDEL_CHART_TOOL
  TempFolder folder;
  const std::string command = std::string("'") + KORUNDEL_CHART_TOOL + "' autoplay '" +
                              folder.Write("chart.txt", chart) + "' basic ";
  // On the command line the points are in seconds, where PracticeChoice has milliseconds: 2 and 4
  // here are its 2000 and 4000.
  const ToolRun run = RunCommand(command + "--rate 0.5 --from 2 --to 4");
  ASSERT_EQ(0, run.Code);
  EXPECT_EQ(3, ParseJson(run.Out)["perfect"].Int());
  // Each bad choice one line; another choice plays.
  const struct {
    const char* Arguments;
    const char* Said;
  } refused[] = {
      {"--from 4 --to 2", "korundel-chart: the start point is not before the end point\n"},
      {"--from 5.5 --to 9", "korundel-chart: no notes between the start point and the end point\n"},
      {"--rate 0.52 --from 1 --to 2", "korundel-chart: --rate takes 0.5 to 1.5 in steps of 0.05\n"},
      {"--rate 2 --from 1 --to 2", "korundel-chart: --rate takes 0.5 to 1.5 in steps of 0.05\n"},
      {"--rate 0.5", "korundel-chart: a practice play takes both --from and --to\n"},
      {"--loop --from 1", "korundel-chart: a practice play takes both --from and --to\n"},
  };
  for (const auto& r : refused) {
    const ToolRun no = RunCommand(command + r.Arguments + " 2>&1");
    EXPECT_EQ(2, no.Code) << r.Arguments;
    EXPECT_EQ(r.Said, no.Out) << r.Arguments;
  }
#endif
}

// Half a second is 30 frames, so the play ends in 2 + 30 = 32. The first note has spawned but
// would be pressed in frame 95, so it ends as DROPPED with no frame. The one at 10 s, due in frame
// 600, never spawns.
TEST(Autoplay, SongLengthEndsThePlayAndDropsFallingNotes) {
  AutoplayOptions options;
  options.Difficulty = Extreme;
  options.LengthSeconds = 0.5;  // the sound starts in play frame 2 and has ended by frame 32
  const Json play = Autoplay("T\n1 2 3\n0\nBASIC\nADVANCED\nEXTREME\n0,5\n10,5\n", options);
  EXPECT_EQ(32, play["frames"].Int());
  EXPECT_EQ((std::vector<std::string>{"0 5 1 DROPPED null", "1 5 null NEVER null"}), Fates(play));
  EXPECT_EQ(0, play["score"].Int());
}

TEST(Autoplay, ChartWithoutNotesStillPlaysItsSound) {
  const Json play = Autoplay("T\n1 2 3\n250\n", {});
  EXPECT_EQ(0u, play["notes"].Items.size());
  // The sound starts once more than 250 ms have passed, in play frame 17; with every note
  // settled it counts as ended from the next frame.
  EXPECT_EQ(18, play["frames"].Int());
}

TEST(Autoplay, EveryPlayStopsAtTenHours) {
  // A song of ten hours, whose sound would end in play frame 2,160,002. The note at 35990 s
  // spawns in frame 2,159,401 and is pressed 94 frames later, just inside the limit; the one at
  // 40000 s would spawn past it.
  AutoplayOptions options;
  options.LengthSeconds = AutoplayMaxSeconds;
  const Json play = Autoplay("T\n1 2 3\n0\nBASIC\n0,1\n35990,2\n40000,3\n", options);
  // Ten hours are 36000 * 60 = 2,160,000 frames, two short of where the sound would end, so it is
  // the limit that stops the play and not the song.
  EXPECT_EQ(AutoplayMaxFrames, play["frames"].Int());
  EXPECT_EQ((std::vector<std::string>{"0 1 1 PERFECT 95", "1 2 2159401 PERFECT 2159495",
                                      "2 3 null NEVER null"}),
            Fates(play));
  EXPECT_EQ(2, play["perfect"].Int());
  // A note's share is cut to a whole number before it is added up: 1000000 / 3 is 333333, and two
  // of them make 666666, not 666667.
  EXPECT_EQ(2 * (1000000 / 3), play["score"].Int());
}

// One second over the limit is enough to be refused. The two runs look at one stream each: nothing
// on standard output, and on standard error a single line that repeats the length given.
TEST(Autoplay, LengthOverTenHoursIsRefused) {
#ifndef KORUNDEL_CHART_TOOL
  GTEST_SKIP() << "the tool's path is not known to this build";
#else
  TempFolder folder;
  const std::string command = std::string("'") + KORUNDEL_CHART_TOOL + "' autoplay '" +
                              folder.Write("chart.txt", "T\n1 2 3\n0\nBASIC\n0,1\n") +
                              "' basic --length 36001";
  const ToolRun out = RunCommand(command + " 2>/dev/null");
  EXPECT_EQ(2, out.Code);
  EXPECT_EQ("", out.Out);
  const ToolRun message = RunCommand(command + " 2>&1 >/dev/null");
  EXPECT_EQ("korundel-chart: --length 36001 is too long: autoplay plays at most 36000 seconds "
            "(ten hours)\n",
            message.Out);
#endif
}

TEST(Autoplay, TheSoundOffsetStartsTheSongEarlierOrLaterAndSoEndsThePlay) {
#ifndef KORUNDEL_CHART_TOOL
  GTEST_SKIP() << "the tool's path is not known to this build";
#else
  // A song of 2 s: the play ends in the first frame at least 2 s after its sound's start, which
  // is the first frame past the delay less the offset. A delay of 100 less 300 starts the sound
  // 200 ms in, in frame 1, and it ends 1.8 s later.
  struct Case {
    int delay, offset, frames;
  };
  // Two seconds are 120 frames. With 1000 ms of delay the sound starts in frame 62 and ends in
  // 182. An offset of 200 leaves 800 ms, start 50 and end 170; -200 makes it 1200 ms, 74 and 194.
  // In the last case 1.8 s, 108 frames, remain from frame 1 on: 109.
  const Case cases[] = {{1000, 0, 182}, {1000, 200, 170}, {1000, -200, 194}, {100, 300, 109}};
  TempFolder folder;
  for (const Case& c : cases) {
    const std::string chart = folder.Write(
        "chart.txt", "T\n1 2 3\n" + std::to_string(c.delay) + "\nBASIC\n0,1\n");
    const ToolRun run = RunCommand(std::string("'") + KORUNDEL_CHART_TOOL + "' autoplay '" + chart +
                                   "' basic --length 2 --offset " + std::to_string(c.offset));
    ASSERT_EQ(0, run.Code) << c.offset;
    const Json play = ParseJson(run.Out);
    EXPECT_EQ(c.frames, play["frames"].Int()) << c.delay << " " << c.offset;
    // The full score in all cases shows that the offset moves the sound and not the notes. Even
    // the shortest play, 109 frames, leaves room for the press in frame 95.
    EXPECT_EQ(1000000, play["score"].Int()) << c.delay << " " << c.offset;
  }
  // The limits themselves are allowed, so the nearest values beyond them are tried. A fraction and
  // an empty value are refused and not rounded or read as 0.
  for (const char* bad : {"301", "-301", "ten", "1.5", ""}) {
    const ToolRun run = RunCommand(std::string("'") + KORUNDEL_CHART_TOOL + "' autoplay '" +
                                   folder.Write("chart.txt", "T\n1 2 3\n0\n") +
                                   "' basic --offset '" + bad + "' 2>&1");
    EXPECT_EQ(2, run.Code) << bad;
    EXPECT_EQ("korundel-chart: --offset takes milliseconds from -300 to 300\n", run.Out) << bad;
  }
#endif
}

// ---- list, on a folder made where file names match letter case aside ----

TEST(ListSongs, ChartsAndMusicNamedInAnotherLetterCaseAreFound) {
  // Neither Song.txt nor Song.mp3 exists under the exact names built from the base name, so the
  // files are found just by matching with letter case aside.
  TempFolder game;
  game.Write("txt/Song.TXT", "Song title\n1 2 3\n0\nBASIC\n1,1\n");
  game.Write("music/Song.MP3", "");
  game.Write("txt/other.txt", "Other title\n4 5 6\n0\nBASIC\n1,1\n2,2\n");
  game.Write("music/Other.mp3", "");
  game.Write("music/OTHER.mp3", "");  // the first match in byte order is the one played
  game.Write("txt/third.txt", "Third\n");
  fs::create_directories(game.Path() / "music/Third.mp3");  // a folder is no music

  const Json list = ParseJson(ListSongsJson(game.Path().string()));
  ASSERT_EQ(3u, list.Items.size());
  // The order has letter case aside as well: other, Song, third. 'T' comes before 't' in bytes, so
  // OTHER.mp3 is taken over Other.mp3. The third song's match is a folder, so its path falls back
  // to the name built from the chart's, with music_found false.
  const std::vector<std::vector<std::string>> expected = {
      {"other.txt", "Other title", "music/OTHER.mp3", "true"},
      {"Song.TXT", "Song title", "music/Song.MP3", "true"},
      {"third.txt", "Third", "music/third.mp3", "false"},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i][0], list[i]["file"].Text);
    EXPECT_EQ(expected[i][1], list[i]["title"].Text);
    EXPECT_EQ(expected[i][2], list[i]["music"].Text);
    EXPECT_EQ(expected[i][3] == "true", list[i]["music_found"].Boolean);
  }
  // A chart that wasn't found would read as an empty song with zeros, so one count and one level
  // make sure that the contents were read too.
  EXPECT_EQ("1", list[1]["counts"][0].Text);
  EXPECT_EQ("6", list[0]["levels"][2].Text);
}

}  // namespace
