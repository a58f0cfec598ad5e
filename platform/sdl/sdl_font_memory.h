// Font files read into memory on the SDL platform, for the title fonts to read their glyphs from:
// each file read once and kept for the rest of the run. Internal to platform/sdl; needs nothing.
#pragma once
#include <string>
#include <vector>

// The bytes of a font file, read once (again where its size or modification time has changed
// since); nullptr where it can't be read whole (then the font reads the file itself). Every copy
// read is kept, as a font still open reads the copy it was opened on. Any thread: takes the font
// files' own lock, never the TTF lock, so the game's own thread draws on meanwhile.
const std::vector<unsigned char>* FontFileInMemory(const std::string& file);
