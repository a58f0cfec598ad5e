// One reset for every test fixture that runs the game on the recording platform: the platform
// and every piece of program-wide state go back to how a fresh process starts.
#pragma once
#include <algorithm>
#include <cstring>

#include "app/frame_pacer.h"
#include "platform/fake/fake_platform.h"
#include "scenes/game_state.h"
#include "scenes/judgement.h"
#include "scenes/pacemaker.h"
#include "scenes/play_input.h"
#include "scenes/play_option_keys.h"
#include "scenes/play_records.h"
#include "scenes/play_state.h"
#include "scenes/play_timing.h"
#include "scenes/practice_scene.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes/song_list.h"
#include "scenes/title_scene.h"
#include "scenes/watch_replay.h"
#include "settings/settings.h"
#include "songs/catalogue.h"

inline void ResetGameState() {
  StopPlayRecords();
  FakeReset();
  std::memset(KeyHoldTable, 0, sizeof KeyHoldTable);
  std::memset(ButtonHoldTable, 0, sizeof ButtonHoldTable);
  SceneId = SceneTitle;
  TitleEnterPressed = false;
  FramePacer = FramePacerState();
  ClearCatalogue();
  SongList = SongListState();
  SongCursor = DifficultyCursor = PlayDifficulty = PlayLevel = 0;
  PlayState = PlayStateData();
  Practice = PracticePlayData();
  ForgetPracticeChoice();
  StartLaneRecording();
  ResetPlayTiming();
  LastPlay = FinishedPlay();
  ForgetAskedBestPlay();
  ForgetBestPace();
  ResultPage = 0;
  AwaitingFirstPlayFrame = true;
  MusicStarted = false;
  std::fill(std::begin(LaneHitTime), std::end(LaneHitTime), 0.0);
  PlayerSettings = Settings();
  ResetPlayOptionKeys();
  std::copy(std::begin(DefaultLaneKeys), std::end(DefaultLaneKeys), std::begin(LaneKey));
}
