// The headless autoplay: the real PreparePlay and RunPlayScene, driven frame by frame.
#include "tools/autoplay.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/judgement.h"
#include "scenes/note_height.h"
#include "scenes/play_input.h"
#include "scenes/play_scene.h"
#include "scenes/play_state.h"
#include "scenes/select_scene.h"
#include "settings/settings.h"
#include "songs/catalogue.h"
#include "songs/chart_reader.h"
#include "songs/play_rules.h"
#include "tools/json_text.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr long long ClockAtFirstFrame = 1000000;

struct NoteFate {
  int SpawnedAt = 0;  // play frame at whose end it spawned; 0: never
  const char* Result = "NEVER";
  int At = 0;
};

// The platform clock in milliseconds at a play frame (from 1). Ten hours of frames keep it far
// below 2^31, where the platform's 31-bit clock would wrap.
constexpr long long ClockOfFrame(int frame) {
  return ClockAtFirstFrame + 1000LL * (frame - 1) / FramesPerSecond;
}
static_assert(ClockOfFrame(AutoplayMaxFrames) < 0x7FFFFFFF);

// True once no note of the play can change any more: none falling (each one graded or lost),
// and the next never to spawn.
bool EveryNoteSettled(const std::vector<int>& falling) {
  const int next = PlayState.NewestNote + 1;
  return falling.empty() &&
         (next >= PlayState.NoteCount || PlayState.NoteFrame[next] < PlayState.FrameCounter);
}


}  // namespace

namespace {

// How a headless play ends: a song of a given length (< 0: once every note has settled), or a
// replay, which ends at its own last frame.
struct HeadlessSong {
  double LengthSeconds = -1;
  bool Replay = false;
};

// Runs the play prepared in PlayState frame by frame on the recording platform until it ends,
// tapping the lanes presses gives for each play frame (when given), and prints it as JSON.
std::string RunHeadlessPlay(SongRecord& song, const HeadlessSong& how, bool pressGiven,
                            std::multimap<int, int> presses) {
  AwaitingFirstPlayFrame = true;
  MusicStarted = false;
  SceneId = ScenePlay;
  std::memset(KeyHoldTable, 0, sizeof KeyHoldTable);

  std::vector<NoteFate> fates(PlayState.NoteCount);
  std::vector<int> falling;  // slots spawned and not yet graded or lost, oldest first
  bool soundStarted = false;
  long long soundStart = 0;  // the clock when the song's start would have played (before the
                             // first frame where it started part way in)
  int frame = 0;
  while (SceneId == ScenePlay && frame < AutoplayMaxFrames) {
    ++frame;
    const long long now = ClockOfFrame(frame);
    FakeSetClock(static_cast<int>(now));
    // The sound plays from its start for the song's length, or until every note has settled; a
    // replay's sound never ends it.
    if (soundStarted) {
      const bool ended = how.Replay                ? false
                         : how.LengthSeconds >= 0 ? now - soundStart >= how.LengthSeconds * 1000
                                                  : EveryNoteSettled(falling);
      FakeSetSoundState(song.SoundHandle, ended ? 0 : 1);
    }
    // Each press is a tap: its key reads as newly down in that frame only.
    std::memset(KeyHoldTable, 0, sizeof KeyHoldTable);
    const auto [first, last] = presses.equal_range(frame);
    for (auto it = first; it != last; ++it)
      if (LaneExists(it->second)) KeyHoldTable[LaneKey[it->second - 1]] = 1;

    const int newestBefore = PlayState.NewestNote;
    RunPlayScene();
    if (MusicStarted && !soundStarted) {
      soundStarted = true;
      soundStart = now - std::max(FakeSoundStartedFrom(song.SoundHandle), 0);
    }

    // Only the falling notes can have been graded or lost in this frame.
    std::erase_if(falling, [&](int slot) {
      if (PlayState.NoteActive[slot]) return false;
      const int y = PlayState.NoteY[slot];
      fates[slot].At = frame;
      fates[slot].Result = y > LossHeight                        ? "MISS"
                           : GradeOfHeight(y) == GradePerfect ? "PERFECT"
                                                              : "GOOD";
      return true;
    });
    for (int slot = newestBefore + 1; slot <= PlayState.NewestNote; ++slot) {
      falling.push_back(slot);
      fates[slot].SpawnedAt = frame;
      fates[slot].Result = "DROPPED";
      if (!pressGiven) presses.emplace(frame + PerfectMiddleFrames, PlayState.NoteLane[slot]);
    }
  }

  // A frame of 0 means the note never spawned or was never graded: null.
  const auto frameOrNull = [](int at) { return at ? Json(at) : Json(nullptr); };
  Json notes = Json::array();
  for (int slot = 0; slot < PlayState.NoteCount; ++slot) {
    const NoteFate& fate = fates[slot];
    notes.push_back({{"slot", slot},
                     {"lane", PlayState.NoteLane[slot]},
                     {"note_frame", PlayState.NoteFrame[slot]},
                     {"spawned_at", frameOrNull(fate.SpawnedAt)},
                     {"result", fate.Result},
                     {"at", frameOrNull(fate.At)}});
  }
  return JsonText({{"frames", frame},
                   {"score", PlayState.Score},
                   {"max_combo", PlayState.MaxCombo},
                   {"perfect", PlayState.PerfectCount},
                   {"good", PlayState.GoodCount},
                   {"miss", PlayState.MissCount},
                   {"rank", RankLetter(PlayState.Score)},
                   {"speed", PlayerSettings.Play.SpeedQuarters / double(NormalSpeedQuarters)},
                   {"visible_ms", VisibleMilliseconds(PlayerSettings.Play)},
                   {"lanes", LaneOrderName(PlayState.Lanes.Order)},
                   {"seed", IsSeeded(PlayState.Lanes.Order) ? Json(PlayState.Lanes.Seed) : Json(nullptr)},
                   {"notes", notes}});
}

// A fresh recording platform with one song in the catalogue, its chart not yet read, played at
// that speed without covers or lift.
SongRecord& OneSongCatalogue(int offsetMs, int difficulty, int speedQuarters = NormalSpeedQuarters) {
  FakeReset();
  FakeSetRecording(false);
  PlatformInit();
  PlayerSettings.Controls.SoundOffset = offsetMs;
  PlayerSettings.Play = PlayOptions{};
  PlayerSettings.Play.SpeedQuarters = speedQuarters;
  SongRecord& song = SongCatalogue.Records[0];
  ResetSongRecord(song);
  SongCatalogue.SongCount = 1;
  SongCursor = 0;
  DifficultyCursor = PlayDifficulty = difficulty;
  return song;
}

}  // namespace

std::string AutoplayJson(const std::string& chartPath, const AutoplayOptions& options, std::string* problem) {
  SongRecord& song = OneSongCatalogue(options.OffsetMs, options.Difficulty, options.SpeedQuarters);
  ReadChartFile(song, chartPath, nullptr);
  song.SoundHandle = LoadSoundFile("music.mp3", 3, -1);
  PlayLevel = song.Levels[options.Difficulty];
  if (options.Practice) {
    // The recording platform's sound stands for the stretched one: only its clock matters here.
    const PracticePart part = PracticePartOf(song, options.Difficulty, *options.Practice);
    if (part.Problem) {
      if (problem) *problem = part.Problem;
      return "";
    }
    PreparePracticePlay(song, part, song.SoundHandle, options.Lanes);
  } else {
    PreparePlay(song, options.Lanes);
  }
  std::multimap<int, int> presses;  // play frame -> lane
  if (options.PressGiven)
    for (const auto& [lane, frame] : options.Presses) presses.emplace(frame, lane);
  return RunHeadlessPlay(song, {options.LengthSeconds, false}, options.PressGiven, std::move(presses));
}

ReplayOutcome ReplayPlay(const ChartNotes& notes, const LaneChoice& lanes, const std::vector<LaneEvent>& events,
                         int frames, int offsetMs) {
  SongRecord& song = OneSongCatalogue(offsetMs, Basic);
  song.SoundHandle = LoadSoundFile("music.mp3", 3, -1);
  PreparePlay(song);
  // The stored notes, as the play met them, in place of a chart's, in the play's lanes.
  const int count = std::min<int>({static_cast<int>(notes.Frames.size()),
                                   static_cast<int>(notes.Lanes.size()), MaxChartNotes});
  std::copy_n(notes.Frames.begin(), count, PlayState.NoteFrame);
  std::copy_n(notes.Lanes.begin(), count, PlayState.ChartLane);
  PlayState.NoteCount = count;
  OrderTimelineLanes(PlayState, lanes);
  StartReplay(events, std::clamp(frames, 1, AutoplayMaxFrames), SceneResult);
  ReplayOutcome outcome;
  outcome.Json = RunHeadlessPlay(song, {-1, true}, true, {});
  outcome.Score = PlayState.Score;
  outcome.PerfectCount = PlayState.PerfectCount;
  outcome.GoodCount = PlayState.GoodCount;
  outcome.MissCount = PlayState.MissCount;
  outcome.MaxCombo = PlayState.MaxCombo;
  return outcome;
}
