// Reading chart files: the line rules, the three scans with what they leave unfilled, the
// section markers, and files that can't be read as charts.
#include "songs/chart_reader.h"
#include "songs/chart_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/temp_game_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs ReadChart and ReadChartFile on files written to a temporary game folder and checks the
// SongRecord they fill. Write puts a file under txt, Read loads it by base name into a new record,
// and Describe turns that record into one line, so a whole chart can be compared with a single
// string. Tests that need line numbers or dropped entries call ReadChartFile and look at
// ChartReadDetails instead. GoogleTest builds a new fixture for each test, so each has its own
// Folder, and paths such as txt/long.txt are relative to it.
class ChartReaderTest : public ::testing::Test {
 protected:
  static void Write(const std::string& name, const std::string& bytes) {
    TempGameFolder::Write("txt/" + name, bytes);
  }

  // Reads txt/<name>.txt into a fresh record and describes what it holds in one line.
  static std::string Read(const std::string& name) {
    auto record = std::make_unique<SongRecord>();
    record->BaseName = name;
    ReadChart(*record);
    return Describe(*record);
  }

  // Each difficulty adds a bar and then its notes, so an empty one still shows: a lone Basic note
  // 1,1 under the usual head gives "[Song] 1 5 9 / 1200 | 1,1 | |".
  static std::string Describe(const SongRecord& r) {
    std::string s = "[" + r.Title + "] " + std::to_string(r.Levels[0]) + " " +
                    std::to_string(r.Levels[1]) + " " + std::to_string(r.Levels[2]) + " / " +
                    std::to_string(r.MusicDelay);
    for (int d = 0; d < 3; ++d) {
      s += " |";
      for (int i = 0; i < r.ChartCounts[d]; ++i) {
        char note[64];
        // %g drops trailing zeros, so 2.0 prints as 2. It also uses the decimal point of the
        // current locale, which is why the locale test goes back to "C" before it calls Describe.
        std::snprintf(note, sizeof note, " %g,%d", r.ChartTimes[d][i], r.ChartLanes[d][i]);
        s += note;
      }
    }
    return s;
  }

  TempGameFolder Folder;
};

struct Case {
  const char* Name;
  std::string File;
  std::string Reads;
};

const std::string Head = "Song\n1 5 9\n1200\n";

TEST_F(ChartReaderTest, ReadsWhatTheGameHasAlwaysRead) {
  // The sections are read by three scans in a row, and each marker counts only in its own scan.
  // With BASIC, EXTREME, "1,1", ADVANCED, "2,2", xEXTREMEx, "3,3", the first EXTREME comes during
  // the Basic scan and becomes the entry 0,0; only after ADVANCED does a line containing EXTREME
  // start the last section.
  const Case cases[] = {
      {"plain LF chart", Head + "BASIC\n1.5,1\n2,9\nADVANCED\n3.25,5\nEXTREME\n4,2\n",
       "[Song] 1 5 9 / 1200 | 1.5,1 2,9 | 3.25,5 | 4,2"},
      {"CR LF reads like LF", "Song\r\n1 5 9\r\n1200\r\nBASIC\r\n1.5,1\r\nADVANCED\r\nEXTREME\r\n4,2\r\n",
       "[Song] 1 5 9 / 1200 | 1.5,1 | | 4,2"},
      {"lone CR stays in the line", "So\rng\n1 5 9\n0\nBASIC\r\r\n1,1\n",
       "[So\rng] 1 5 9 / 0 | | |"},
      {"0x1A ends the input", Head + "BASIC\n1,1\n2,2\x1A\n3,3\n", "[Song] 1 5 9 / 1200 | 1,1 2,2 | |"},
      {"last line without a line feed", Head + "BASIC\nADVANCED\nEXTREME\n7.5,3",
       "[Song] 1 5 9 / 1200 | | | 7.5,3"},
      {"one line feed at the end adds nothing", Head + "BASIC\nADVANCED\nEXTREME\n7,3\n",
       "[Song] 1 5 9 / 1200 | | | 7,3"},
      {"an empty last line is one more Extreme entry", Head + "BASIC\nADVANCED\nEXTREME\n7,3\n\n",
       "[Song] 1 5 9 / 1200 | | | 7,3 0,0"},
      {"title keeps its spaces", "  Two  Spaces \n1 2 3\n4\n", "[  Two  Spaces ] 1 2 3 / 4 | | |"},
      {"file ends after line 2: line 2 is scanned again for the delay", "T\n7 8 9",
       "[T] 7 8 9 / 7 | | |"},
      {"file ends after line 2's line feed: the delay stays 0", "T\n7 8 9\n", "[T] 7 8 9 / 0 | | |"},
      {"two levels leave Extreme at 0", "T\n3 4\n0\n", "[T] 3 4 0 / 0 | | |"},
      {"no levels at all", "T\nlevels\n0\n", "[T] 0 0 0 / 0 | | |"},
      {"levels separated by commas give Basic only", "T\n3,4,5\n0\n", "[T] 3 0 0 / 0 | | |"},
      {"delay with text after it", "T\n1 2 3\n-250 ms\n", "[T] 1 2 3 / -250 | | |"},
      {"BASIC must be the whole line", Head + " BASIC\nBASIC \nbasic\nBasic\n1,1\n",
       "[Song] 1 5 9 / 1200 | | |"},
      {"lines before BASIC are dropped", Head + "1,1\nEXTREME\nBASIC\n2,2\n",
       "[Song] 1 5 9 / 1200 | 2,2 | |"},
      {"ADVANCED anywhere in a line ends Basic", Head + "BASIC\n1,1\n-- ADVANCED --\n2,2\n",
       "[Song] 1 5 9 / 1200 | 1,1 | 2,2 |"},
      {"EXTREME inside Basic is a Basic entry", Head + "BASIC\nEXTREME\n1,1\nADVANCED\n2,2\nxEXTREMEx\n3,3\n",
       "[Song] 1 5 9 / 1200 | 0,0 1,1 | 2,2 | 3,3"},
      {"markers are case-sensitive", Head + "BASIC\nadvanced\nExtreme\n",
       "[Song] 1 5 9 / 1200 | 0,0 0,0 | |"},
      {"no ADVANCED: everything is Basic", Head + "BASIC\n1,1\nEXTREME\n2,2\n",
       "[Song] 1 5 9 / 1200 | 1,1 0,0 2,2 | |"},
      {"no EXTREME: everything is Advanced", Head + "BASIC\nADVANCED\n1,1\n\n2,2\n",
       "[Song] 1 5 9 / 1200 | | 1,1 0,0 2,2 |"},
      {"blank and unparsed lines are entries at 0.0 in lane 0", Head + "BASIC\n\nnote\n1,1\n",
       "[Song] 1 5 9 / 1200 | 0,0 0,0 1,1 | |"},
      {"a time without its lane", Head + "BASIC\n2.5\n3.5 ,4\n4.5, 6\n5.5,\t7 x\n",
       "[Song] 1 5 9 / 1200 | 2.5,0 3.5,0 4.5,6 5.5,7 | |"},
      {"times as the C library scans them", Head + "BASIC\n  1e1,2\n-0.5,3\n.25,4\n+2,5\n",
       "[Song] 1 5 9 / 1200 | 10,2 -0.5,3 0.25,4 2,5 | |"},
      {"lanes are kept as written", Head + "BASIC\n1,0\n1,10\n1,-3\n",
       "[Song] 1 5 9 / 1200 | 1,0 1,10 1,-3 | |"},
      {"empty file", "", "[] 0 0 0 / 0 | | |"},
  };
  for (const Case& c : cases) {
    Write("song.txt", c.File);
    EXPECT_EQ(c.Reads, Read("song")) << c.Name;
  }
}

TEST_F(ChartReaderTest, ChartsThatCannotBeOpenedLeaveTheRecordEmpty) {
  fs::create_directory("txt/folder.txt");
  // Nothing writes to this pipe, so a plain blocking open for reading would hang the test, and
  // /dev/zero below never ends. The reader has to turn both down rather than wait or read on.
  mkfifo("txt/fifo.txt", 0600);
  fs::create_symlink("/dev/zero", "txt/zero.txt");
  Write("locked.txt", Head + "BASIC\n1,1\n");
  chmod("txt/locked.txt", 0);
  // Root can read a file whatever its mode, so for root the locked chart would be read after all,
  // and the loop leaves that case out.
  const bool rootReadsAnyway = access("txt/locked.txt", R_OK) == 0;
  for (const char* name : {"missing", "folder", "fifo", "zero", "locked"}) {
    if (std::string(name) == "locked" && rootReadsAnyway) continue;
    EXPECT_EQ("[] 0 0 0 / 0 | | |", Read(name)) << name;
  }
}

TEST_F(ChartReaderTest, KeepsTheFirst600EntriesOfASection) {
  std::string file = Head + "BASIC\n";
  for (int i = 0; i < 700; ++i) file += std::to_string(i) + ",1\n";
  file += "ADVANCED\n1,2\nEXTREME\n2,3\n";
  Write("long.txt", file);
  auto record = std::make_unique<SongRecord>();
  record->BaseName = "long";
  ChartReadDetails details;
  ReadChartFile(*record, "txt/long.txt", &details);
  EXPECT_EQ(600, record->ChartCounts[Basic]);
  // Entry i was written with time i, so 599 at index 599 shows that the first 600 entries were
  // kept, in order.
  EXPECT_EQ(599, record->ChartTimes[Basic][599]);
  EXPECT_EQ(1, record->ChartCounts[Advanced]) << "the dropped lines are still read";
  EXPECT_EQ(1, record->ChartCounts[Extreme]);
  EXPECT_EQ(700u, details.Entries[Basic].size());
  EXPECT_EQ(704, details.Entries[Basic].back().Line);
  EXPECT_EQ(706, details.Entries[Advanced][0].Line);
  EXPECT_TRUE(details.FoundBasic);
}

TEST_F(ChartReaderTest, DetailsTellLinesAndWhatEachScanFound) {
  Write("d.txt", "T\n1 2 3\n0\nintro\nBASIC\n1,1\n2\nx\nADVANCED\nEXTREME\n3,3\n");
  auto record = std::make_unique<SongRecord>();
  ChartReadDetails details;
  ReadChartFile(*record, "txt/d.txt", &details);
  ASSERT_EQ(3u, details.Entries[Basic].size());
  EXPECT_EQ(6, details.Entries[Basic][0].Line);
  EXPECT_EQ(2, details.Entries[Basic][0].FieldsScanned);
  EXPECT_EQ(1, details.Entries[Basic][1].FieldsScanned);
  // The line "x" holds no number. The check accepts 0 or a negative count, since a scanf-style
  // scan reports either when it converts nothing.
  EXPECT_GE(0, details.Entries[Basic][2].FieldsScanned);
  EXPECT_EQ(11, details.Entries[Extreme][0].Line);
  ChartReadDetails none;
  ReadChartFile(*record, "txt/none.txt", &none);
  EXPECT_FALSE(none.Opened);
}

TEST_F(ChartReaderTest, HugeFilesAndEndlessLinesStayBounded) {
  // A title longer than a line may be, then more than the byte limit in one line.
  std::string file(MaxChartLineBytes + 10, 'T');
  file += "\n1 2 3\n0\nBASIC\n1,1\n";
  // This single line is as long as the whole byte limit, so the limit falls inside it. The part
  // before the limit still counts as the second Basic entry, and "2,2" after it is never reached.
  file += std::string(MaxChartBytes, '9');
  file += "\n2,2\n";
  Write("huge.txt", file);
  auto record = std::make_unique<SongRecord>();
  record->BaseName = "huge";
  ReadChart(*record);
  EXPECT_EQ(MaxChartLineBytes, record->Title.size());
  EXPECT_EQ(2, record->ChartCounts[Basic]) << "the input ends at the byte limit";
  EXPECT_EQ(1, record->ChartLanes[Basic][0]);
}

// A German locale, whose decimal point is a comma: the system's, or one compiled for the test.
bool UseGermanLocale() {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
  const std::string dir = (fs::current_path() / "locales").string();
  const std::string build = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  fs::create_directories(dir);
  if (std::system(build.c_str()) > 1) return false;  // 1: built, with warnings
  // LOCPATH tells the C library where to look for compiled locales, so it must be set before
  // setlocale is tried again.
  setenv("LOCPATH", dir.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST_F(ChartReaderTest, DecimalPointIsAFullStopInEveryLocale) {
  if (!UseGermanLocale()) GTEST_SKIP() << "no German locale, and localedef could not make one";
  Write("song.txt", Head + "BASIC\n1.5,1\n");
  auto record = std::make_unique<SongRecord>();
  record->BaseName = "song";
  ReadChart(*record);
  char printed[32];
  // Printed while the German locale should still be in force; without this proof the test could
  // pass under a locale that uses a full stop anyway.
  std::snprintf(printed, sizeof printed, "%.1f", 1.5);
  // setlocale changes the whole process, so the locale is put back before the checks, both for
  // Describe and for the tests that run afterwards.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  EXPECT_STREQ("1,5", printed) << "the German locale was really in force";
  EXPECT_EQ("[Song] 1 5 9 / 1200 | 1.5,1 | |", Describe(*record));
}

}  // namespace
