// The pacemaker by the calls a play makes: against the best, the score the best play's own
// display showed in each play frame and the difference, its replay read as it was kept in this
// run or from the file; "no best" for a chart without one, nothing for one whose replay can't be
// run; against a rank, its score by the share of the notes judged.
#include "scenes/pacemaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "records/records_keeper.h"
#include "scenes/play_input.h"
#include "scenes/play_records.h"
#include "tests/play_fixture.h"
#include "tests/temp_records_home.h"

namespace {

constexpr int KeyS = 31, KeyD = 32, KeyF = 33, KeyG = 34;  // lanes 1 to 4

// 1234567 as "1,234,567".
std::string WithCommas(long long value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

class PacemakerTest : public PlayFixture {
 protected:
  // Notes in lanes 1 to 4 at 0.1, 0.3, 0.5 and 0.7 s: PERFECT at their middles, play frames 101,
  // 113, 125 and 137.
  void FourNotes() { Chart({{0.1, 1}, {0.3, 2}, {0.5, 3}, {0.7, 4}}); }

  // The play that runs now played through to its result, the lanes pressed in the play frames
  // given, its sound ending with play frame 160; by each play frame, the texts its display drew.
  std::map<int, std::string> Play(std::initializer_list<std::pair<int, int>> presses) {
    std::map<int, std::string> shown;
    while (SceneId == ScenePlay) {
      const int frame = PlayFrame + 1;
      std::vector<int> keys;
      for (const auto& [at, key] : presses)
        if (at == frame) keys.push_back(key);
      if (MusicStarted) FakeSetSoundState(SongSound, frame < 160 ? 1 : 0);
      ScreenFrame(keys);
      shown[PlayFrame] = FakeLog("DrawTextWithFont(") + " " + FakeLog("DrawFormatWithFont(");
    }
    return shown;
  }

  // The text drawn at (x, y) among calls, "" for none.
  static std::string TextAt(const std::string& calls, int x, int y) {
    const std::regex text("DrawTextWithFont\\(" + std::to_string(x) + "," + std::to_string(y) +
                          ",([^)]*),[0-9A-F]{6},[0-9]+,0,0\\)");
    std::smatch found;
    return std::regex_search(calls, found, text) ? found[1].str() : "";
  }

  // The score a display's line shows: "SCORE   : 0250000" gives 250000; -1 for none.
  static long long ScoreIn(const std::string& calls) {
    const std::regex score("SCORE   : ([0-9]+)\\)");
    std::smatch found;
    return std::regex_search(calls, found, score) ? std::stoll(found[1].str()) : -1;
  }
};

// The best: a PERFECT, a GOOD, a miss and a late GOOD (600,000), each frame's score as its
// display showed it, in its own lane order. Played again in the chart's lanes with other presses,
// the pacemaker shows in every play frame that very score and how far the new play's own is from it.
TEST_F(PacemakerTest, TheBestsScoreIsWhatItsDisplayShowedAtTheSameFrame) {
  const struct {
    const char* Name;
    bool FromFile;
    LaneOrder Lanes;
  } cases[] = {
      {"a best of this run", false, LaneOrder::Off},
      {"the file's best, played in random lanes", true, LaneOrder::Random},
      {"a best of this run, mirrored", false, LaneOrder::Mirror},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    TempRecordsHome home;
    StartPlayRecords();
    WaitForRecords();
    PlayerSettings.Play.Pace = Pacemaker::Best;
    PlayerSettings.Play.Lanes = c.Lanes;
    FourNotes();
    const auto keyOf = [](int note) { return DefaultLaneKeys[PlayState.NoteLane[note] - 1]; };
    const auto best = Play({{101, keyOf(0)}, {110, keyOf(1)}, {139, keyOf(3)}});
    EXPECT_EQ("no best", TextAt(best.at(1), 430, 73));
    ASSERT_EQ(SceneResult, SceneId);
    ASSERT_EQ(600000, PlayState.Score);
    PlayerSettings.Play.Lanes = LaneOrder::Off;
    if (c.FromFile) {
      StopPlayRecords();
      StartPlayRecords();
      WaitForRecords();
    }

    ScreenFrame({KeyEnter});  // to song select, which asks for the best's replay
    ASSERT_EQ(SceneSelect, SceneId);
    ScreenFrame();
    WaitForRecords();
    ScreenFrame({KeyEnter});  // and runs it once it is there, before the play
    ASSERT_EQ(ScenePlay, SceneId);
    const auto paced = Play({{100, KeyS}, {113, KeyD}, {125, KeyF}});
    ASSERT_GE(paced.size(), best.size());
    int checked = 0;
    for (const auto& [frame, calls] : paced) {
      // After its last frame the best stands at its last score.
      const long long shown = ScoreIn(best.count(frame) ? best.at(frame) : best.rbegin()->second);
      const std::string line = TextAt(calls, 430, 73);
      const long long difference = ScoreIn(calls) - shown;
      ASSERT_EQ("BEST " + WithCommas(shown) + "  " + (difference >= 0 ? "+" : "-") + WithCommas(std::llabs(difference)), line)
          << "play frame " << frame;
      checked += shown > 0;
    }
    EXPECT_GT(checked, 20);
    // Where both have scored: 3 PERFECTs to the best's PERFECT and GOOD.
    EXPECT_EQ("BEST 425,000  +325,000", TextAt(paced.at(130), 430, 73));
  }
}

// A best whose replay the file can't give, or gives damaged, paces nothing; one line says why.
TEST_F(PacemakerTest, ABestWhoseReplayCantBeRunPacesNothing) {
  const struct {
    const char* Sql;
    const char* Said;
  } cases[] = {
      {"UPDATE plays SET replay = x'01ff'", "korundel: the replay of a best play is damaged: the pacemaker has no best to pace\n"},
      {"DELETE FROM plays", "the records have no play 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    SetUp();
    TempRecordsHome home;
    StartPlayRecords();
    FourNotes();
    Play({{101, KeyS}});
    ASSERT_NO_FATAL_FAILURE(ReadRecordsAgainThenChange(c.Sql));
    PlayerSettings.Play.Pace = Pacemaker::Best;
    ScreenFrame({KeyEnter});
    testing::internal::CaptureStderr();
    ScreenFrame();
    WaitForRecords();
    ScreenFrame({KeyEnter});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find(c.Said)) << said;
    EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
    ASSERT_EQ(ScenePlay, SceneId);
    ScreenFrame();
    EXPECT_EQ("", TextAt(FakeLog("DrawTextWithFont("), 430, 73));
  }
}

TEST_F(PacemakerTest, ARanksTargetIsItsScoreByTheShareOfNotesJudged) {
  // A PERFECT, a GOOD, a miss and a PERFECT: 250,000, 425,000, 425,000 and 675,000.
  const struct {
    Pacemaker Pace;
    std::vector<std::string> Shown;  // each change of the line, in order
  } cases[] = {
      {Pacemaker::RankS, {"S 0  +0", "S 225,000  +25,000", "S 450,000  -25,000", "S 675,000  -250,000", "S 900,000  -225,000"}},
      {Pacemaker::RankA, {"A 0  +0", "A 187,500  +62,500", "A 375,000  +50,000", "A 562,500  -137,500", "A 750,000  -75,000"}},
      {Pacemaker::RankB, {"B 0  +0", "B 125,000  +125,000", "B 250,000  +175,000", "B 375,000  +50,000", "B 500,000  +175,000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown[0]);
    SetUp();
    PlayerSettings.Play.Pace = c.Pace;
    FourNotes();
    std::vector<std::string> changes;
    for (const auto& [frame, calls] : Play({{101, KeyS}, {110, KeyD}, {137, KeyG}})) {
      const std::string line = TextAt(calls, 430, 73);
      if (changes.empty() || changes.back() != line) changes.push_back(line);
    }
    EXPECT_EQ(c.Shown, changes);
  }
}

}  // namespace
