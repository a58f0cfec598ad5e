// The song select screen: the song wheel with its preview, the difficulty, and Enter to play.
#pragma once

// Written only by this screen, kept across plays.
extern int SongCursor;        // the current song's index in the catalogue; also the song played
extern int DifficultyCursor;  // the difficulty under the cursor
extern int PlayDifficulty;    // the difficulty of the next play
extern int PlayLevel;         // the level shown during the play

// One frame of the screen.
void RunSelectScene();
