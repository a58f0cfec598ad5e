// Start-up, the frame loop with its screen dispatch, the title screen, and shutdown.
#pragma once

// Configures and starts the platform, then loads the pictures, the songs and the fonts.
void StartUp();
// One turn of the loop: messages, clear, keyboard, Esc, the screen of SceneId (unless loads are
// outstanding), pacing, present. False once the loop has ended.
bool RunFrame();
// Presents once, then runs frames until Esc or the window is closed.
void RunFrameLoop();
// Releases the font file and the fonts and shuts the platform down.
void ShutDown();
// The whole program: StartUp, RunFrameLoop, ShutDown; returns the exit code, 0.
int RunGame();

// Refreshes every counter of KeyHoldTable from the keyboard.
void UpdateKeyHoldTable();
// One frame of the title screen: its picture; Enter opens song select, once every title is fitted.
void RunTitleScene();
// An Enter on the title is waiting for the titles to be fitted.
extern bool TitleEnterPressed;
