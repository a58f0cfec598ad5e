// The pacemaker: the best's score frame by frame from its replay, or a rank's by the notes judged.
#include "scenes/pacemaker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "records/records_keeper.h"
#include "scenes/images_and_fonts.h"
#include "scenes/play_input.h"
#include "scenes/play_records.h"
#include "scenes/play_state.h"
#include "scenes/play_timeline.h"
#include "scenes/select_scene.h"
#include "scenes/watch_replay.h"
#include "settings/settings.h"
#include "songs/catalogue.h"

namespace {

enum class PaceState { Asking, Ready, NoBest, Failed };

// The best the pacemaker paces against: its chart, its score when asked for, and what is known.
struct BestPace {
  std::string ChartKey;
  int BestScore = -1;
  PaceState State = PaceState::NoBest;
  bool ReplayHeld = false;  // the replay came, and waits for the song's notes to be held
  PlayReplay Replay;
  ScoreByFrame Shown;
};
BestPace Best;

// 1234567 as "1,234,567".
std::string WithCommas(long long value) {
  std::string digits = std::to_string(std::llabs(value));
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return (value < 0 ? "-" : "") + digits;
}

bool NotesHeld(int song) { return !SongCatalogue.ListsAll || SongCatalogue.NotesHeldFor == song; }

}  // namespace

bool RunBestPlay(const SongRecord& song, int difficulty, const PlayReplay& best, ScoreByFrame& shown) {
  std::vector<LaneEvent> events;
  if (!UnpackReplay(best.Replay, events, MaxReplayFrames, MaxReplayEvents)) return false;
  static PlayStateData play;  // a play's slots, too large for the stack of every caller
  StartTimeline(play, song, difficulty, best.Lanes);
  shown = {};
  ReplayHolds holds;
  const int frames = std::clamp(best.Frames, 1, MaxReplayFrames);
  int lowest = 0;  // no note below this slot falls any more
  for (int frame = 1; frame <= frames + 1; ++frame) {
    // A frame's display shows the score before the frame's step.
    if (play.Score != (shown.Scores.empty() ? 0 : shown.Scores.back())) {
      shown.Frames.push_back(frame);
      shown.Scores.push_back(play.Score);
    }
    if (frame > frames) break;
    StepReplayHolds(holds, events, frame);
    StepTimeline(play, holds.Hold, {}, lowest);
    while (lowest <= play.NewestNote && !play.NoteActive[lowest]) ++lowest;
  }
  return true;
}

int ScoreShownAt(const ScoreByFrame& shown, int frame) {
  const auto after = std::upper_bound(shown.Frames.begin(), shown.Frames.end(), frame);
  return after == shown.Frames.begin() ? 0 : shown.Scores[after - shown.Frames.begin() - 1];
}

int RankTarget(Rank rank, int judged, int noteCount) {
  if (noteCount <= 0) return 0;
  return static_cast<int>(static_cast<long long>(RankLowestScore[rank]) * std::clamp(judged, 0, noteCount) / noteCount);
}

void KeepBestPaceReady(int song, int difficulty) {
  const std::string& key = SongChartKey(song, difficulty);
  const int bestScore = KnownBestScore(key);
  if (key != Best.ChartKey || bestScore != Best.BestScore) {
    Best = BestPace();
    Best.ChartKey = key;
    Best.BestScore = bestScore;
    Best.State = PaceState::Asking;
  }
  if (Best.State == PaceState::Asking && !Best.ReplayHeld) {
    // No best yet known (or none): nothing is asked; a best kept or read later asks again.
    if (key.empty() || bestScore < 0) {
      Best.State = PaceState::NoBest;
      return;
    }
    const ReplayLoad load = AskBestReplay(key, Best.Replay);
    if (load == ReplayLoad::Loading) return;
    if (load != ReplayLoad::Ready) {
      Best.State = load == ReplayLoad::NoBest ? PaceState::NoBest : PaceState::Failed;
      return;
    }
    Best.ReplayHeld = true;
  }
  if (!Best.ReplayHeld || !NotesHeld(song)) return;
  Best.ReplayHeld = false;
  const bool ran = RunBestPlay(SongCatalogue.Records[song], difficulty, Best.Replay, Best.Shown);
  Best.Replay = {};
  Best.State = ran ? PaceState::Ready : PaceState::Failed;
  if (!ran) std::fprintf(stderr, "korundel: the replay of a best play is damaged: the pacemaker has no best to pace\n");
}

void ForgetBestPace() { Best = BestPace(); }

void DrawPacemaker() {
  const Pacemaker pace = PlayerSettings.Play.Pace;
  int target = 0;
  std::string label;
  if (pace == Pacemaker::Best) {
    KeepBestPaceReady(SongCursor, PlayDifficulty);
    if (Best.State == PaceState::NoBest)
      DrawTextWithFont(430, 73, "no best", MakeColor(255, 255, 255), FontSet.PlayTitleFont, 0, 0);
    if (Best.State != PaceState::Ready) return;
    target = ScoreShownAt(Best.Shown, PlayFrame);
    label = "BEST ";
  } else {
    const Rank rank = pace == Pacemaker::RankS ? RankS : pace == Pacemaker::RankA ? RankA : RankB;
    const int judged = PlayState.PerfectCount + PlayState.GoodCount + PlayState.MissCount;
    target = RankTarget(rank, judged, PlayState.NoteCount);
    label = std::string(RankLetter(RankLowestScore[rank])) + " ";
  }
  // One text, in the colour of being ahead or behind: a play's changing numbers are made into a
  // picture each time they change.
  const int difference = PlayState.Score - target;
  const std::string line = label + WithCommas(target) + "  " + (difference >= 0 ? "+" : "") + WithCommas(difference);
  DrawTextWithFont(430, 73, line.c_str(), difference >= 0 ? MakeColor(120, 230, 120) : MakeColor(255, 96, 64),
                   FontSet.PlayTitleFont, 0, 0);
}
