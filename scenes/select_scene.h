// The song select screen: the song wheel with its preview, the difficulty, and Enter to play.
#pragma once

// Written only by this screen, kept across plays.
extern int SongCursor;        // the current song's index in the catalogue; also the song played
extern int DifficultyCursor;  // the difficulty under the cursor
extern int PlayDifficulty;    // the difficulty of the next play
extern int PlayLevel;         // the level shown during the play

// One frame of the screen: background, preview, wheel, level numbers, difficulty and Enter.
void RunSelectScene();
// The large title (before the move), Up and Down, and the wheel of up to five songs.
void UpdateSongWheel();
// The current song's three level numbers.
void DrawLevelNumbers();
