// A practice play's notes: a start point leaves out exactly the notes before it, an end point
// those after it, a loop repeats exactly the notes between its points lap after lap, a rate
// spreads every note from the start; the chart time heard along the play, and the density bins.
#include <gtest/gtest.h>

#include <string>

#include "songs/practice_part.h"
#include "songs/song_record.h"

namespace {

// A chart of notes 500 ms apart from 1 s, lane 1 to 9 in turn, written out of order at the end.
const std::vector<double> Ms = {1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 6000, 5000};
const std::vector<int> Lanes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1};

// A part's notes as "entry@ms" (ms rounded), in the order played.
std::string Played(const PracticePart& part) {
  std::string text;
  for (const PracticeNote& note : part.Notes)
    text += (text.empty() ? "" : " ") + std::to_string(note.Entry) + "@" + std::to_string(std::lround(note.Ms));
  return text;
}

TEST(PracticePartTest, StartAndEndPointsLeaveOutExactlyTheNotesOutsideThem) {
  const struct {
    const char* Name;
    double Start, End;
    const char* Played;
  } cases[] = {
      {"before every note", 0, 9000, "0@2000 1@2500 2@3000 3@3500 4@4000 5@4500 6@5000 7@5500 8@7000 9@6000"},
      {"on a note, which is played", 2500, 9000, "3@2000 4@2500 5@3000 6@3500 7@4000 8@5500 9@4500"},
      {"between notes", 2600, 4100, "4@2000 5@2500 6@3000"},
      {"ending on a note, which is played", 2600, 4000, "4@2000 5@2500 6@3000"},
      {"the first note, written last, begins it", 4800, 6500, "8@3000 9@2000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const PracticePart part = MakePracticePart(Ms, Lanes, {c.Start, c.End, 1, false});
    EXPECT_EQ(nullptr, part.Problem);
    EXPECT_EQ(c.Played, Played(part));
    EXPECT_EQ(1, part.Laps);
  }
  const PracticePart part = MakePracticePart(Ms, Lanes, {2600, 4100, 1, false});
  EXPECT_EQ(1000, part.BeginMs);  // 2 s before the part's first note
  EXPECT_EQ(5, part.Notes[0].Lane);
}

TEST(PracticePartTest, LoopRepeatsExactlyTheNotesBetweenItsPoints) {
  // From 2 s to 3.5 s: the notes at 2, 2.5 and 3 s; the one at 3.5 s starts the next lap.
  const PracticePart part = MakePracticePart(Ms, Lanes, {2000, 3500, 1, true});
  ASSERT_EQ(nullptr, part.Problem);
  EXPECT_EQ(MostPracticeLaps, part.Laps);
  ASSERT_EQ(static_cast<size_t>(3 * part.Laps), part.Notes.size());
  EXPECT_EQ(1500, part.LapMs);
  EXPECT_EQ("2@2000 3@2500 4@3000 2@3500 3@4000 4@4500 2@5000", Played(part).substr(0, 48));
  for (size_t i = 3; i < part.Notes.size(); ++i) {
    EXPECT_EQ(part.Notes[i - 3].Entry, part.Notes[i].Entry);
    EXPECT_EQ(part.Notes[i - 3].Lane, part.Notes[i].Lane);
    EXPECT_DOUBLE_EQ(part.Notes[i - 3].Ms + part.LapMs, part.Notes[i].Ms);
  }
  // Laps never take the play past MaxChartNotes: a part of 250 notes is played twice.
  std::vector<double> many;
  for (int i = 0; i < 250; ++i) many.push_back(1000 + 100 * i);
  const PracticePart twice = MakePracticePart(many, std::vector<int>(250, 1), {0, 60000, 1, true});
  EXPECT_EQ(2, twice.Laps);
  EXPECT_EQ(500u, twice.Notes.size());
}

TEST(PracticePartTest, HalfRatePutsEveryNoteTwiceAsFarFromTheStart) {
  for (bool loop : {false, true}) {
    const PracticePart full = MakePracticePart(Ms, Lanes, {2000, 4600, 1, loop});
    const PracticePart half = MakePracticePart(Ms, Lanes, {2000, 4600, 0.5, loop});
    ASSERT_EQ(full.Notes.size(), half.Notes.size());
    for (size_t i = 0; i < full.Notes.size(); ++i) EXPECT_DOUBLE_EQ(2 * full.Notes[i].Ms, half.Notes[i].Ms);
    EXPECT_DOUBLE_EQ(2 * full.LapMs, half.LapMs);
    EXPECT_EQ(full.BeginMs, half.BeginMs);
  }
}

TEST(PracticePartTest, ChartTimeHeardAlongThePlayAndWhereItsSoundStarts) {
  // A loop from 2 s to 3.5 s at 0.5: the play begins at chart time 0 (the lead-in before 2 s),
  // a lap lasts 3 s of play.
  const PracticePart part = MakePracticePart(Ms, Lanes, {2000, 3500, 0.5, true});
  const struct {
    double PlayMs, ChartMs;
  } cases[] = {{0, 0}, {3000, 1500}, {4000, 2000}, {6500, 3250}, {7000, 2000}, {8000, 2500}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.ChartMs, ChartMsAt(part, c.PlayMs)) << c.PlayMs;
  const double afterLaps = part.FirstLapMs + part.Laps * part.LapMs;
  EXPECT_DOUBLE_EQ(3500 + 500, ChartMsAt(part, afterLaps + 1000));  // on from the end point
  // The sound starts 1.5 s into the chart; the play's chart time 0 is 3 s before it at 0.5.
  EXPECT_DOUBLE_EQ(-3000, PracticeSoundFromMs(part, 1500));
  EXPECT_DOUBLE_EQ(500, PracticeSoundFromMs(MakePracticePart(Ms, Lanes, {3000, 4000, 1, false}), 500));
}

TEST(PracticePartTest, ProblemsGiveNoNotesAndOneLine) {
  const struct {
    const char* Name;
    PracticeChoice Choice;
  } cases[] = {
      {"start after end", {4000, 3000, 1, false}},
      {"start on end", {3000, 3000, 1, true}},
      {"no notes between", {4600, 4900, 1, false}},
      {"looped part whose only note is its end", {4600, 5000, 1, true}},
      {"after the last note", {7000, 9000, 1, false}},
      {"rate too slow", {0, 9000, 0.45, false}},
      {"rate between steps", {0, 9000, 0.77, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const PracticePart part = MakePracticePart(Ms, Lanes, c.Choice);
    ASSERT_NE(nullptr, part.Problem);
    EXPECT_EQ(std::string::npos, std::string(part.Problem).find('\n'));
    EXPECT_TRUE(part.Notes.empty());
  }
}

TEST(PracticePartTest, RatesAreHalfToOneAndAHalfInStepsOfATwentieth) {
  int rates = 0;
  for (int hundredths = 0; hundredths <= 300; ++hundredths) rates += IsPracticeRate(hundredths / 100.0);
  EXPECT_EQ(21, rates);
  EXPECT_TRUE(IsPracticeRate(0.5) && IsPracticeRate(0.75) && IsPracticeRate(1.5));
  EXPECT_TRUE(IsPracticeRate(0.1 * 7.5));  // as a sum of steps comes out in floating point
}

TEST(PracticePartTest, DensityIsNotesASecondInEachBin) {
  // Four bins of 2 s over 8 s; a note before the song counts in the first, one past it in the last.
  const std::vector<double> density = NoteDensity({-50, 100, 1999, 2000, 7000, 7999, 8000, 12000}, 8000, 4);
  EXPECT_EQ((std::vector<double>{1.5, 0.5, 0, 2}), density);
  EXPECT_TRUE(NoteDensity(Ms, 0, 4).empty());
  EXPECT_TRUE(NoteDensity(Ms, 8000, 0).empty());
}

}  // namespace
