// The result screen: numbers under the background, the rank thresholds, and Enter.
#include "scenes/result_scene.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/play_fixture.h"

namespace {

class ResultSceneTest : public PlayFixture {};

// The image numbers RankPicture returns; 22 is also the last picture in the drawing log expected
// below.
constexpr int RankSImage = 22, RankAImage = 23, RankBImage = 24, RankCImage = 25;

TEST_F(ResultSceneTest, RankThresholds) {
  // Each threshold is tried at its exact score and one point below, and a negative score still
  // gets the lowest rank.
  const std::pair<int, int> cases[] = {
      {1000000, RankSImage}, {900000, RankSImage}, {899999, RankAImage}, {750000, RankAImage},
      {749999, RankBImage},  {500000, RankBImage}, {499999, RankCImage}, {0, RankCImage},
      {-5, RankCImage},
  };
  for (const auto& [score, rank] : cases) EXPECT_EQ(rank, RankPicture(score)) << score;
}

TEST_F(ResultSceneTest, NumbersFirstThenBackgroundThenRank) {
  SceneId = SceneResult;
  // At least 900000, so the rank drawn last is image 22.
  PlayState.Score = 912345;
  PlayState.MaxCombo = 50;
  PlayState.PerfectCount = 40;
  PlayState.GoodCount = 10;
  PlayState.MissCount = 2;
  FakeClearLog();
  RunResultScene();
  // The records and the keys' hints come after, over the background.
  const std::string screen =
      "DrawFormatWithFont(407,192,FFFFFF,2001,912345) DrawFormatWithFont(407,243,FFFFFF,2001,50) "
      "DrawFormatWithFont(407,294,FFFFFF,2001,40) DrawFormatWithFont(407,345,FFFFFF,2001,10) "
      "DrawFormatWithFont(407,396,FFFFFF,2001,2) DrawImage(0,0,4,1) DrawImage(300,80,22,1) ";
  // Only the start of the log is compared, so what is drawn afterwards can change freely.
  EXPECT_EQ(screen, FakeLog().substr(0, screen.size()));
  EXPECT_EQ(SceneResult, SceneId);
}

TEST_F(ResultSceneTest, OnlyAFreshEnterReturnsToSelect) {
  SceneId = SceneResult;
  // Cleared first, so that finding it true at the end shows that leaving the screen set it.
  AwaitingFirstPlayFrame = false;
  KeyHoldTable[KeyEnter] = 2;  // held since the play
  RunResultScene();
  EXPECT_EQ(SceneResult, SceneId);
  // A count of 1 is a key in its first frame down; 2 above was already held and must not leave the
  // screen.
  KeyHoldTable[KeyEnter] = 1;
  RunResultScene();
  EXPECT_EQ(SceneSelect, SceneId);
  EXPECT_TRUE(AwaitingFirstPlayFrame);
}

}  // namespace
