// The song select screen on the recording platform: the wheel, the preview, the difficulty keys
// with their precedence, and Enter starting a play.
#include "scenes/select_scene.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "records/records_keeper.h"
#include "scenes/song_list.h"
#include "tests/play_fixture.h"

namespace {

// Song i's sound is 1001 + i; its title "Song i"; its levels i+1, i+2, i+3 (Extreme 10 for 7).
class SelectTest : public PlayFixture {
 protected:
  // The tests call RunSelectScene directly, so the scene is set by hand. Songs comes last because
  // it resets the fake platform and loads the images, fonts and sounds anew.
  void SetUp() override {
    PlayFixture::SetUp();
    SceneId = SceneSelect;
    Songs(5);
  }

  // Rebuilds platform, images, fonts and catalogue from FakeReset on, so a test may call it again
  // after SetUp for another number of songs. The expected logs spell out handles such as image 5,
  // font 2001 and sound 1001, so the loads here have to keep their order.
  void Songs(int count) {
    FakeReset();
    PlatformInit();
    LoadImages();
    LoadFonts();
    MakeEmptyCatalogue(count);
    SongCatalogue.ReadCount = count;  // every chart read, none left for a library's reading
    for (int i = 0; i < count; ++i) {
      SongRecord& r = SongCatalogue.Records[i];
      r.Title = "Song " + std::to_string(i);
      r.Chart = ChartState::Read;
      r.SoundHandle = LoadSoundFile(("music/" + std::to_string(i) + ".mp3").c_str(), 3, -1);
      r.TitleFont = 3000 + i;
      r.TitleFontSize = 40;
      // The title test expects the centred title at x 117, which rests on this width.
      r.TitleWidth = 101;
      r.Levels[Basic] = i + 1;
      r.Levels[Advanced] = i + 2;
      r.Levels[Extreme] = i == 7 ? 10 : i + 3;
      for (int d : {Basic, Advanced, Extreme}) {
        // One note a chart, at 1, 2 or 3 seconds by difficulty, so the first note of a started
        // play tells which chart was taken: Extreme's 3.0 seconds become frame 180, at 60 frames a
        // second.
        r.ChartTimes[d][0] = 1.0 + d;
        r.ChartLanes[d][0] = 1;
        r.ChartCounts[d] = 1;
      }
    }
  }

  // Runs one frame with just these keys down. The hold table carries over from frame to frame, so
  // a key named in two calls running is held, not pressed twice, and a call without keys releases
  // them all for the next press. The log is cleared just before the scene runs, so FakeLog
  // afterwards holds this frame alone.
  void SelectFrame(std::initializer_list<int> keysDown = {}) {
    FakeReleaseAllKeys();
    for (int k : keysDown) FakeSetKey(k, true);
    UpdateKeyHoldTable();
    FakeClearLog();
    RunSelectScene();
  }

  // The wheel rows drawn this frame, as "brightness:title" from top to bottom.
  static std::string Wheel() {
    std::string rows;
    std::string brightness;
    for (const std::string& call : FakeCalls()) {
      // A brightness stays in force until the next SetBrightness, so the last one seen belongs to
      // the titles that follow. Its first number starts at 14, the length of "SetBrightness(".
      if (call.rfind("SetBrightness(", 0) == 0) brightness = call.substr(14, call.find(',') - 14);
      // Wheel titles are told from other text by their colour and font. The title is what follows
      // the last comma, less the closing bracket: "DrawFormatWithFont(342,224,FFF0C8,2001,Song 2)"
      // gives "Song 2". A title with a comma in it would lose its front.
      if (call.rfind("DrawFormatWithFont(", 0) == 0 && call.find(",FFF0C8,2001,") != std::string::npos)
        rows += (rows.empty() ? "" : " ") + brightness + ":" + call.substr(call.rfind(',') + 1, call.size() - call.rfind(',') - 2);
    }
    return rows;
  }
};

// The current song stands at 255, its neighbours at 150 and those two away at 100. Near either end
// the missing rows are left out, not wrapped round: cursor 0 gives three rows, cursor 2 all five.
TEST_F(SelectTest, WheelShowsUpToTwoSongsEachSideOfTheCurrentOne) {
  const std::pair<int, std::string> cases[] = {
      {0, "255:Song 0 150:Song 1 100:Song 2"},
      {1, "150:Song 0 255:Song 1 150:Song 2 100:Song 3"},
      {2, "100:Song 0 150:Song 1 255:Song 2 150:Song 3 100:Song 4"},
      {3, "100:Song 1 150:Song 2 255:Song 3 150:Song 4"},
      {4, "100:Song 2 150:Song 3 255:Song 4"},
  };
  for (const auto& [cursor, wheel] : cases) {
    SongCursor = cursor;
    SelectFrame();
    EXPECT_EQ(wheel, Wheel()) << "cursor " << cursor;
    // The last SetBrightness of the frame must be back at 255, or whatever is drawn next would be
    // dimmed. The last "Set" in the joined log is where that call begins.
    EXPECT_EQ("SetBrightness(255,255,255)", FakeLog("SetBrightness").substr(FakeLog("SetBrightness").rfind("Set")));
  }
}

// Cursor 2 of five songs fills all five rows. They stand 40 apart, the current one furthest left,
// and a title sits 20 right of and 7 below its box: 387,137 gives 407,144. Asking for x values
// that begin with 3 keeps the difficulty marker, at 24, 113 or 208, out of the list.
TEST_F(SelectTest, BoxesAndTitlesStandWhereTheWheelPutsThem) {
  SongCursor = 2;
  SelectFrame();
  EXPECT_EQ("DrawImage(387,137,5,1) DrawImage(356,177,5,1) DrawImage(322,217,5,1) "
            "DrawImage(356,257,5,1) DrawImage(387,297,5,1)",
            FakeLog("DrawImage(3"));
  EXPECT_EQ("DrawFormatWithFont(407,144,FFF0C8,2001,Song 0)", FakeLog("DrawFormatWithFont(407,144"));
  EXPECT_EQ("DrawFormatWithFont(342,224,FFF0C8,2001,Song 2)", FakeLog("DrawFormatWithFont(342"));
}

TEST_F(SelectTest, UpAndDownMoveOnceAPressWithinTheCatalogue) {
  SelectFrame({KeyDown});
  EXPECT_EQ(1, SongCursor);
  // A move stops the preview of the song that is left, not of the one reached.
  EXPECT_EQ("StopSound(1001)", FakeLog("StopSound"));
  SelectFrame({KeyDown});  // held
  EXPECT_EQ(1, SongCursor);
  SelectFrame({KeyUp, KeyDown});  // Up wins
  EXPECT_EQ(0, SongCursor);
  // Without this frame both keys would still count as held, and the next call would be no press.
  SelectFrame();
  SelectFrame({KeyUp, KeyDown});  // on the first song Up can't move: Down does
  EXPECT_EQ(1, SongCursor);
  SongCursor = 4;
  SelectFrame();
  SelectFrame({KeyDown});
  EXPECT_EQ(4, SongCursor);
  // A press that moves nothing must leave the running preview alone.
  EXPECT_EQ("", FakeLog("StopSound"));
}

TEST_F(SelectTest, TitleIsDrawnBeforeTheMoveInTheColourBeforeTheChange) {
  DifficultyCursor = Advanced;
  SelectFrame({KeyDown, KeyRight});
  // Song 0's title, centred, in Advanced's colour; the wheel and levels already show song 1.
  EXPECT_EQ(0u, FakeLog("DrawFormatWithFont").find("DrawFormatWithFont(117,217,FFF100,3000,Song 0) "));
  EXPECT_EQ("DrawFormatWithFont(68,322,7ECEF4,2005,2)", FakeLog("DrawFormatWithFont(68"));
  EXPECT_EQ(Extreme, DifficultyCursor);
  // Song 1's Extreme level, 1 + 3: both moves of the frame have reached the play's settings.
  EXPECT_EQ(4, PlayLevel);
}

TEST_F(SelectTest, LeftAndRightStepRoundWithTheirPrecedence) {
  struct Case {
    int From;
    std::initializer_list<int> Keys;
    int To;
  };
  // With both keys pressed the winner depends on the difficulty: Right wins at Basic and Extreme,
  // Left at Advanced. That is why Advanced goes to Basic while Extreme goes round to Basic as
  // well.
  const Case cases[] = {
      {Basic, {KeyRight}, Advanced},          {Advanced, {KeyRight}, Extreme},
      {Extreme, {KeyRight}, Basic},           {Basic, {KeyLeft}, Extreme},
      {Extreme, {KeyLeft}, Advanced},         {Advanced, {KeyLeft}, Basic},
      {Basic, {KeyLeft, KeyRight}, Advanced}, {Advanced, {KeyLeft, KeyRight}, Basic},
      {Extreme, {KeyLeft, KeyRight}, Basic},
  };
  for (const Case& c : cases) {
    // Releases the keys of the case before, so that the same key counts as a new press.
    SelectFrame();
    DifficultyCursor = c.From;
    SelectFrame(c.Keys);
    EXPECT_EQ(c.To, DifficultyCursor) << c.From;
    EXPECT_EQ(c.To, PlayDifficulty) << c.From;
    EXPECT_EQ(SongCatalogue.Records[0].Levels[c.To], PlayLevel);
    const int markerX[] = {24, 113, 208};
    // The marker is the last thing drawn in the frame and already stands at the new difficulty.
    EXPECT_EQ("DrawImage(" + std::to_string(markerX[c.To]) + ",300,6,1)", FakeCalls().back());
  }
}

// Right changes the difficulty and Enter is passed over in that frame, so the preview isn't
// stopped either. The change itself stays: the next Enter, pressed anew after a frame without
// keys, plays Advanced.
TEST_F(SelectTest, DifficultyChangeInTheFrameOfEnterStartsNothing) {
  SelectFrame({KeyEnter, KeyRight});
  EXPECT_EQ(SceneSelect, SceneId);
  EXPECT_EQ("", FakeLog("StopSound"));
  SelectFrame();
  SelectFrame({KeyEnter});
  EXPECT_EQ(ScenePlay, SceneId);
  EXPECT_EQ(Advanced, PlayDifficulty);
}

TEST_F(SelectTest, EnterAfterASongMoveStopsThatSongAndPlaysTheNewOne) {
  DifficultyCursor = Extreme;
  SelectFrame();
  SelectFrame({KeyDown, KeyEnter});
  EXPECT_EQ(ScenePlay, SceneId);
  EXPECT_EQ(1, SongCursor);
  EXPECT_EQ(4, PlayLevel);
  // Two stops in one frame: the move stops song 0, then the start of the play stops song 1, the
  // song now current.
  EXPECT_EQ("StopSound(1001) StopSound(1002)", FakeLog("StopSound"));
  EXPECT_EQ(180, PlayState.NoteFrame[0]) << "Extreme's chart";
  EXPECT_EQ("DrawImage(208,300,6,1)", FakeCalls().back()) << "the marker is still drawn";
}

// The preview is asked for whenever the sound isn't playing, so it starts in the first frame, is
// left alone in the second and starts over once it has ended. Handle -1 doesn't hold the call
// back, while handle 0 has the file opened first.
TEST_F(SelectTest, PreviewStartsWhenFoundStoppedAndNeverForARefusedHandle) {
  SelectFrame();
  EXPECT_EQ("StartSound(1001,1,1)", FakeLog("StartSound"));
  SelectFrame();
  EXPECT_EQ("", FakeLog("StartSound"));
  FakeSetSoundState(1001, 0);  // played to its end
  SelectFrame();
  EXPECT_EQ("StartSound(1001,1,1)", FakeLog("StartSound"));
  SongCatalogue.Records[0].SoundHandle = -1;
  SelectFrame();
  EXPECT_EQ("StartSound(-1,1,1)", FakeLog("StartSound"));
  // A song whose MP3 was never opened has it opened by its first preview, and only by that.
  SongCatalogue.Records[0].SoundHandle = 0;
  SongCatalogue.Records[0].BaseName = "first";
  SelectFrame();
  const std::string opened = FakeLog("LoadSoundFile");
  ASSERT_EQ(0u, opened.find("LoadSoundFile(music/first.mp3,3,-1)=")) << opened;
  // The log writes a load as "call=handle"; the handle after the sign must be the one started in
  // the same frame.
  const std::string handle = opened.substr(opened.find('=') + 1);
  EXPECT_EQ("StartSound(" + handle + ",1,1)", FakeLog("StartSound"));
  SelectFrame();
  EXPECT_EQ("", FakeLog("LoadSoundFile"));
}

TEST_F(SelectTest, LevelNumbersWithTheSmallFontForAnExtremeTen) {
  const std::pair<int, std::string> cases[] = {
      {7, "DrawFormatWithFont(68,322,7ECEF4,2005,8) DrawFormatWithFont(158,322,FFF100,2005,9) "
          "DrawFormatWithFont(245,325,E72E28,2006,10)"},
      {6, "DrawFormatWithFont(68,322,7ECEF4,2005,7) DrawFormatWithFont(158,322,FFF100,2005,8) "
          "DrawFormatWithFont(253,322,E72E28,2005,9)"},
  };
  // The cases need songs 6 and 7, which the five of SetUp don't have.
  Songs(9);
  for (const auto& [cursor, drawn] : cases) {
    SongCursor = cursor;
    // DrawLevelNumbers is called without SelectFrame, so the log is cleared here. The whole log is
    // compared, which also shows that nothing but the three numbers is drawn. A 10 moves from
    // 253,322 to 245,325 and takes font 2006.
    FakeClearLog();
    DrawLevelNumbers();
    EXPECT_EQ(drawn, FakeLog());
  }
}

TEST_F(SelectTest, SongsLeftOutAreCountedWithHowToListThem) {
  Songs(3);
  // With nothing left out, the line at 24,446 isn't drawn at all.
  SelectFrame();
  EXPECT_EQ("", FakeLog("DrawTextWithFont(24,446"));
  SongCatalogue.LeftOut = 12;
  SelectFrame();
  EXPECT_NE("", FakeLog("DrawTextWithFont(24,446,12 more songs not listed: [library] songs = all"));
}

// The list a library shows: packs, orders and the search, each only once asked for.
class SelectListTest : public SelectTest {
 protected:
  // Six songs: two at the top of "txt", then the packs "Alpha" and "Beta" with two each.
  void SetUp() override {
    SelectTest::SetUp();
    Songs(6);
    // The part before the slash is the pack. Beta's z stands before w, so the tests can tell the
    // catalogue's order from a sorting by file name.
    SongCatalogue.ChartFileNames = {"b.txt", "c.txt", "Alpha/x.txt", "Alpha/y.txt", "Beta/z.txt", "Beta/w.txt"};
    SongCatalogue.ListsAll = true;
    // In both of the first two groups the higher level comes first, so ordering by level has to
    // swap them; Beta's equal levels test that ties keep their order.
    const int basic[] = {5, 2, 9, 1, 4, 4};
    for (int i = 0; i < 6; ++i) SongCatalogue.Records[i].Levels[Basic] = basic[i];
    SongCatalogue.Records[2].Title = "\x83\x4B\x83\x43\x83\x68";  // ガイド, in code page 932
  }
};

// Page Up goes first to the top of the current pack and only from there to the pack before: from
// song 5 to 4, then 2, then 0. At the last pack Page Down stays, and at the top of the list Page
// Up does.
TEST_F(SelectListTest, PageKeysMoveToTheNextAndThePreviousPack) {
  const std::pair<int, int> moves[] = {{KeyPageDown, 2}, {KeyPageDown, 4}, {KeyPageDown, 4},
                                       {KeyDown, 5},     {KeyPageUp, 4},   {KeyPageUp, 2},
                                       {KeyPageUp, 0},   {KeyPageUp, 0}};
  SelectFrame();
  for (const auto& [key, song] : moves) {
    SelectFrame({key});
    SelectFrame();
    EXPECT_EQ(song, SongCursor) << key;
  }
  EXPECT_EQ("", FakeLog("DrawTextWithFont(322,112")) << "no pack at the top of txt";
  SongCursor = 3;
  SelectFrame();
  EXPECT_NE("", FakeLog("DrawTextWithFont(322,112,pack: Alpha")) << "the pack of the current song";
}

TEST_F(SelectListTest, F2OrdersByLevelWithinEachPackAndBackByName) {
  SongCursor = 2;
  SelectFrame({KeyF2});
  EXPECT_EQ(2, SongCursor) << "the current song stays current";
  // SongCursor is a song's number in the catalogue, not its row. By level the songs run 1, 0, 3,
  // 2, 4, 5, so song 0 has a row above it.
  SongCursor = 0;
  SelectFrame();
  EXPECT_EQ("150:Song 1 255:Song 0 150:Song 3 100:\x83\x4B\x83\x43\x83\x68", Wheel())
      << "levels 2, 5, then the pack's 1, 9";
  // Four presses go from song 0 through 3, 2 and 4 to 5; the fifth finds the end of the list.
  for (int i = 0; i < 5; ++i) {
    SelectFrame({KeyDown});
    SelectFrame();
  }
  EXPECT_EQ(5, SongCursor) << "Beta's 4 and 4 keep their own order";
  EXPECT_NE("", FakeLog("DrawTextWithFont(322,112,pack: Beta   order: level"));
  for (int f2 = 0; f2 < 3; ++f2) {  // by best score, by last played, by name
    SelectFrame({KeyF2});
    SelectFrame();
  }
  SongCursor = 0;
  SelectFrame();
  EXPECT_EQ("255:Song 0 150:Song 1 100:\x83\x4B\x83\x43\x83\x68", Wheel()) << "by name again";
  EXPECT_EQ("", FakeLog("DrawTextWithFont(322,112")) << "neither a pack nor an order to show";
}

// By last played: each pack's songs by their latest play at any difficulty, the newest first,
// songs never played after them in name order.
TEST_F(SelectListTest, F2OrdersByTheLatestPlayOfEachSong) {
  struct Played {
    int Song;
    int Difficulty;
    const char* At;
  };
  // Song 0's older play is kept after its newer one, so the order has to come from the times, not
  // from which play was kept last.
  const Played plays[] = {{0, Basic, "2026-01-01T10:00:00Z"}, {1, Extreme, "2026-01-02T10:00:00Z"},
                          {0, Advanced, "2025-12-31T10:00:00Z"}, {3, Basic, "2026-01-03T10:00:00Z"}};
  // The numbers run from 0 to 17, one a chart, so a play counts for one song and difficulty alone.
  for (int song = 0; song < 6; ++song)
    for (int d : {Basic, Advanced, Extreme})
      SongCatalogue.Records[song].ChartKeys[d] = "last-played-order-" + std::to_string(song * 3 + d);
  for (const Played& p : plays) {
    PlayRecord play;
    play.ChartKey = SongCatalogue.Records[p.Song].ChartKeys[p.Difficulty];
    play.PlayedAt = p.At;
    KeepPlay(play, {});
  }
  // From by name, the three presses pass by level and by best score.
  for (int f2 = 0; f2 < 3; ++f2) {
    SelectFrame({KeyF2});
    SelectFrame();
  }
  EXPECT_NE("", FakeLog("DrawTextWithFont(322,112,order: last played"));
  std::string order;
  for (int position = 0; position < ListedCount(); ++position) order += std::to_string(ListedSong(position));
  EXPECT_EQ("103245", order) << "top: 1 then 0; Alpha: 3, then 2 never played; Beta: neither, as listed";
}

TEST_F(SelectListTest, TheSearchLineNarrowsTheListAndTakesEnterAndBackspace) {
  EXPECT_FALSE(FakeTextInputOn());
  SelectFrame({KeyF3});
  EXPECT_TRUE(FakeTextInputOn()) << "text input only while the line is open";
  FakeType("\xE3\x81\x8C");  // が, which folds with ガ
  SelectFrame();
  // The current song dropped out of the list, so the cursor went to the one that matches.
  EXPECT_EQ(2, SongCursor);
  EXPECT_EQ("255:\x83\x4B\x83\x43\x83\x68", Wheel());
  SelectFrame({KeyEnter});
  EXPECT_EQ(SceneSelect, SceneId) << "Enter closes the line, it starts no play";
  EXPECT_FALSE(FakeTextInputOn());
  SelectFrame();
  // A closed line still narrows the list: its text and the number of matches stay on screen.
  EXPECT_NE("", FakeLog("DrawTextWithFont(24,446,search: \x82\xAA   (1)"));

  SelectFrame({KeyF3});
  // F3 opened the line with its old text, so this adds to it. Two Backspaces then take off the two
  // letters and leave the one that matched.
  FakeType("zz");
  SelectFrame();
  EXPECT_EQ("255:no song matches", Wheel());
  EXPECT_EQ("", FakeLog("StartSound")) << "nothing listed, nothing plays";
  EXPECT_EQ("", FakeLog("DrawFormatWithFont(68,322")) << "no levels";
  for (int i = 0; i < 2; ++i) {
    SelectFrame({KeyBackspace});
    SelectFrame();
  }
  EXPECT_EQ("255:\x83\x4B\x83\x43\x83\x68", Wheel()) << "Backspace takes a character back";
  SelectFrame({KeyF3});
  EXPECT_FALSE(FakeTextInputOn());
  SelectFrame();
  EXPECT_EQ("", FakeLog("DrawTextWithFont(24,446")) << "F3 on an open line closes it and forgets it";
  const std::string wheel = Wheel();
  // A row holds one colon and these titles none, so the colons count the rows; song 2 has two
  // songs on either side.
  EXPECT_EQ(5, static_cast<int>(std::count(wheel.begin(), wheel.end(), ':'))) << "every song again";

  // With nothing listed, Enter does nothing.
  SelectFrame({KeyF3});
  FakeType("zz");
  // This Enter closes the line. The next one, after a release, meets an empty list with the line
  // closed, where it might have started a play.
  SelectFrame({KeyEnter});
  SelectFrame();
  SelectFrame({KeyEnter});
  EXPECT_EQ(SceneSelect, SceneId);
}

// A library's song whose chart can't be read, at listing or since, says so and plays nothing: no
// preview, no play.
TEST_F(SelectListTest, ASongWhoseChartCantBeReadSaysSoAndPlaysNothing) {
  SongCatalogue.Records[1].Chart = ChartState::Unreadable;
  SongCursor = 1;
  SelectFrame();
  EXPECT_EQ("", FakeLog("StartSound"));
  EXPECT_NE("", FakeLog("DrawTextWithFont(24,424,this song's chart can't be read"));
  SelectFrame({KeyEnter});
  EXPECT_EQ(SceneSelect, SceneId);

  SongCursor = 0;  // listed, its chart gone since: the folder of this test has no txt/b.txt
  SelectFrame();
  EXPECT_NE("", FakeLog("StartSound"));
  EXPECT_EQ("", FakeLog("DrawTextWithFont(24,424"));
  SelectFrame({KeyEnter});
  EXPECT_EQ(SceneSelect, SceneId);
  // The preview is stopped before the chart turns out to be missing, and the scene stays. From the
  // next frame on the song is shown like one unreadable from the start.
  EXPECT_NE("", FakeLog("StopSound"));
  SelectFrame();
  EXPECT_NE("", FakeLog("DrawTextWithFont(24,424,this song's chart can't be read"));

  // A game folder's song plays whatever its chart gave, its MP3 all the same.
  SongCatalogue.ListsAll = false;
  SongCursor = 1;
  SelectFrame();
  EXPECT_NE("", FakeLog("StartSound"));
  EXPECT_EQ("", FakeLog("DrawTextWithFont(24,424"));
  SelectFrame({KeyEnter});
  EXPECT_EQ(ScenePlay, SceneId);
}

// The cursor stays on record 0 though no song is listed, and its empty title gives the row "255:".
// Unlike in a search without matches, Enter does start a play here, one with no notes.
TEST_F(SelectTest, EmptyCatalogueShowsTheUnfilledFirstRecord) {
  Songs(0);
  SongCursor = 0;
  SelectFrame({KeyDown});
  EXPECT_EQ(0, SongCursor);
  EXPECT_EQ("255:", Wheel());
  EXPECT_EQ("", FakeLog("StartSound")) << "sound handle 0 is refused, so nothing is started";
  SelectFrame({KeyEnter});
  EXPECT_EQ(ScenePlay, SceneId);
  EXPECT_EQ(0, PlayState.NoteCount);
}

}  // namespace
