// Font faces on the SDL platform: the file a face's name stands for, found through fontconfig,
// and the game's own font file registered for the process. Internal to platform/sdl; needs
// fontconfig.
#pragma once
#include <string>

// Starts fontconfig.
void InitFontFaces();
// The file of the face named (UTF-8) if some installed or registered file has it; else the
// game's own registered font file; else the best Japanese face. Each name is looked up once,
// until a font file is added or removed. Any thread.
std::string ResolveFace(const std::string& face);
// fontconfig's best sans-serif face for Japanese text, so that Japanese titles always render;
// looked up once like any face. Any thread.
std::string JapaneseFaceFile();
// The game's own font file as AddPrivateFontFile registered it (its absolute path), "" while none
// is. Any thread.
std::string RegisteredFontFile();
