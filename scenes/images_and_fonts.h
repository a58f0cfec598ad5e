// The game's pictures and fonts: loaded once at start-up, used by handle for the whole run.
#pragma once

struct ImageHandles {
  int TitleBackground = 0;
  int PlayBackground = 0;
  int SelectBackground = 0;
  int ResultBackground = 0;
  int SongBox = 0;
  int DifficultyMarker = 0;
  int NoteBlue = 0;
  int NoteAqua = 0;
  int NoteGreen = 0;
  int NoteWhiteGreen = 0;
  int NoteYellow = 0;
  int NoteWhiteYellow = 0;
  int NoteRed = 0;
  int NoteShockingPink = 0;
  int NotePink = 0;
  int PerfectMark = 0;
  int GoodMark = 0;
  int BasicLabel = 0;
  int AdvancedLabel = 0;
  int ExtremeLabel = 0;
  int KeyBar = 0;
  int RankS = 0;
  int RankA = 0;
  int RankB = 0;
  int RankC = 0;
};
extern ImageHandles ImageSet;

struct FontHandles {
  int MainFont = 0;       // 25: key labels, wheel titles, result numbers
  int CounterFont = 0;    // 21: score and counters of the play
  int ComboFont = 0;      // 60: combo number
  int PlayTitleFont = 0;  // 15: song title on the play screen
  int LevelFont = 0;      // 35: level numbers
  int LevelTenFont = 0;   // 31: an Extreme level of exactly 10
};
extern FontHandles FontSet;

// The game's TrueType file in the game folder, and the face every font of the game asks for
// ("和田研中丸ゴシック20044" in code page 932).
inline constexpr char FontFileName[] = "wlcmaru20044u.ttf";
inline constexpr char FontFace[] =
    "\x98\x61\x93\x63\x8C\xA4\x92\x86\x8A\xDB\x83\x53\x83\x56\x83\x62\x83\x4E" "20044";

// Loads the 25 pictures in table order; every load is made, whatever the earlier ones did.
void LoadImages();
// Registers the font file for this process (a message box if that fails, then carries on) and
// creates the six fonts in the order 25, 21, 60, 15, 35, 31.
void LoadFonts();
