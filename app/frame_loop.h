// Start-up, the frame loop with its screen dispatch, and shutdown.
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

// Refreshes every counter of KeyHoldTable and ButtonHoldTable from the keyboard and the pads.
void UpdateKeyHoldTable();
