// The argument values the platform takes where platform.h names only a few: one rule for both
// implementations, so that the recording fake refuses exactly what the SDL platform refuses.
// Pure constants and checks; internal to platform/.
#pragma once

constexpr int BackBufferScreen = -2;  // SelectBackBuffer's one screen
constexpr int NewHandle = -1;         // a load or a font into a handle of its own
constexpr int PlayOnce = 1;           // StartSound: once, in the background
constexpr int PlayLooped = 3;         // StartSound: again and again, in the background
constexpr int DefaultThickness = -1;  // the face's own weight
constexpr int PlainKind = 0;          // glyphs drawn without anti-aliasing
constexpr int SmoothKind = 2;         // glyphs anti-aliased
constexpr int Cp932Charset = -1;      // the text's code page, the only one there is

constexpr bool ImageFlagsTaken(int flags) { return flags == 0; }

// At least one play; the handle a new one.
constexpr bool SoundLoadTaken(int maxPlays, int handle) { return maxPlays >= 1 && handle == NewHandle; }

// Once or looped, always from the start: a stopped song is never resumed.
constexpr bool SoundStartTaken(int mode, int fromStart) {
  return (mode == PlayOnce || mode == PlayLooped) && fromStart != 0;
}

// The face's own weight, plain or anti-aliased glyphs, code page 932 and no edge: a font the
// platform draws. Italic is any value (0: upright).
constexpr bool FontTaken(int thickness, int kind, int charset, int edge) {
  return thickness == DefaultThickness && (kind == PlainKind || kind == SmoothKind) &&
         charset == Cp932Charset && (edge == -1 || edge == 0);
}

constexpr bool TextDirectionTaken(int vertical) { return vertical == 0; }  // across only
