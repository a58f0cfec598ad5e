// Calibrating the sound offset on the recording platform, opened from the options screen: the
// median of the taps, Enter taking it into the settings file, and a missing metronome.
#include "scenes/calibration_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "scenes/judgement.h"
#include "tests/options_fixture.h"

namespace {

class CalibrationTest : public OptionsFixture {};

TEST(CalibrationMedian, IsTheMiddleTapOrTheRoundedMeanOfTheTwoMiddleOnes) {
  const std::pair<std::vector<int>, int> cases[] = {
      {{}, 0}, {{7}, 7}, {{40, -10, 25}, 25}, {{1, 2}, 2}, {{-1, -2}, -2}, {{10, 30, 20, 400}, 25},
  };
  for (const auto& [errors, median] : cases) EXPECT_EQ(median, MedianMs(errors)) << errors.size();
}

TEST_F(CalibrationTest, CalibrationOffersTheMedianOfTheTapsAndEnterTakesIt) {
  OpenOptionsFromTitle();
  MoveTo(OptionCalibrate);
  Frame({KeyEnter});
  ASSERT_EQ(SceneCalibration, SceneId);
  EXPECT_EQ("LoadSoundFile(sound/metronome.mp3,3,-1)=1001", FakeLog("LoadSoundFile"));
  const int start = 200000;
  FakeSetClock(start);
  Frame();
  EXPECT_EQ("StartSound(1001,1,1)", FakeLog("StartSound"));
  // Sixteen taps of a lane key, each this far from its click; one before the first click's
  // half beat counts for nothing.
  const int errors[] = {30, 45, 20, 38, -5, 41, 33, 36, 29, 250 - 1, 35, 40, 31, 34, 37, 32};
  FakeSetClock(start + 100);
  Frame({KeyS});
  Frame();

  for (int i = 0; i < 16; ++i) {
    FakeSetClock(start + CalibrationFirstClickMs + CalibrationBeatMs * i + errors[i]);
    Frame({LaneKey[i % LaneCount]});
    if (i == 14) {
      Frame({KeyEnter});
      EXPECT_EQ(SceneCalibration, SceneId) << "fifteen taps are not enough";
    }
    Frame();
  }
  EXPECT_EQ(16u, CalibrationErrors().size());
  EXPECT_EQ(35, MedianMs(CalibrationErrors())) << "34 and 35 in the middle";
  Frame({KeyEnter});
  EXPECT_EQ(SceneOptions, SceneId);
  EXPECT_EQ(35, PlayerSettings.Controls.SoundOffset);
  EXPECT_EQ("offset = 35", FileLine("offset"));
  EXPECT_EQ("StopSound(1001)", FakeLog("StopSound"));
}

TEST_F(CalibrationTest, TapsAreTimedFromWhenTheMetronomesStartIsHeard) {
  OpenOptionsFromTitle();
  MoveTo(OptionCalibrate);
  Frame({KeyEnter});
  const int start = 200000;
  FakeSetClock(start);
  Frame();
  // The platform tells that the mixes put its start 20 ms after the call.
  FakeSetSoundStartHeardAt(1001, start + 20);
  for (int i = 0; i < 16; ++i) {
    FakeSetClock(start + CalibrationFirstClickMs + CalibrationBeatMs * i + 35);
    Frame({LaneKey[i % LaneCount]});
    Frame();
  }
  EXPECT_EQ(15, MedianMs(CalibrationErrors())) << "35 ms after the call's click is 15 ms after the heard one";
}

TEST_F(CalibrationTest, CalibrationWithoutItsMetronomeSaysSoAndGoesBack) {
  FakeFailLoadsOf("sound/metronome.mp3");
  OpenOptionsFromTitle();
  MoveTo(OptionCalibrate);
  Press(KeyEnter);
  Frame({KeyS});
  EXPECT_NE(std::string::npos, FakeLog("DrawFormatWithFont").find("sound/metronome.mp3 is missing"));
  EXPECT_TRUE(CalibrationErrors().empty());
  Press(KeyBackspace);
  EXPECT_EQ(SceneOptions, SceneId);
  EXPECT_EQ(0, PlayerSettings.Controls.SoundOffset);
}

}  // namespace
