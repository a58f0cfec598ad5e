// The operations the game needs of the machine: window, drawing, PNG pictures, TrueType text,
// sound (MP3, Ogg Vorbis, Opus, FLAC, WAV), keyboard, clock, background loading, the game's font file, a message box and sleep.
// Two implementations: platform/sdl (SDL2 and friends) and platform/fake (records calls, for tests).
#pragma once

// Handles are signed 32-bit and never 0; -1 means the load failed. Every operation on a bad,
// dropped or still-loading handle does nothing. Statuses are 0 on success, -1 on failure.
// All text is Shift-JIS (code page 932) bytes; it is converted only where it is drawn or shown.
// A yes-or-no argument (windowed, wait, on, transparent, italic, fromStart) is 0 for no and any
// other value for yes. An argument of a value the platform can't honour is refused as a failure
// is: a handle call returns -1, a status call -1, and nothing is drawn, loaded or played.

// windowed: yes, a window as SetWindowShape shapes it; no, borderless fullscreen: the same as
// SetWindowShape with fullscreen 0 or 1 and the rest of the shape as it is, before or after
// PlatformInit.
int ChangeWindowMode(int windowed);
int SetWindowTitle(const char* caption);  // the window's caption, taken before PlatformInit
int SetWaitForRetrace(int wait);        // no: presenting never waits for the vertical retrace
int PlatformInit();                     // window with a 640x480 back buffer, sound, keyboard, clock
int SelectBackBuffer(int screen);       // -2 only: draw into the back buffer (the only screen)
int SetAsyncLoading(int on);            // yes: later loads return at once and finish in the background
int PendingLoadCount();                 // loads not yet finished
int PumpMessages();                     // -1 once the window is closed; blocks while inactive
int ClearBackBuffer();                  // fills the back buffer black
int PresentFrame();                     // shows the back buffer; non-zero once closed or uninitialised

// How the 640x480 back buffer reaches the player's display. The window is resizable; the back
// buffer is scaled to fill it at 4:3, centred, with black bars where it doesn't fit. F11 and
// Alt+Enter switch between the window and borderless desktop fullscreen at any moment; neither
// key reaches ReadKeyboard.
struct WindowShape {
  int Width = 640;     // the window's size in screen units when neither maximised nor fullscreen
  int Height = 480;
  int Maximised = 0;
  int Fullscreen = 0;  // borderless, over the whole desktop, the mouse pointer hidden
  int Sharp = 0;       // 1: whole multiples only, nearest neighbour; 0: smooth, any size, filtered
};
// Before PlatformInit: how the window opens, its size clamped to the desktop. After: done at once.
int SetWindowShape(const WindowShape& shape);
// The window's shape now, into shape; returns how many times it has changed since PlatformInit
// (the player resizing, maximising or switching fullscreen), 0 before.
int GetWindowShape(WindowShape& shape);
int ReadKeyboard(unsigned char keys[256]);  // byte k is 1 while DirectInput key k is down (or was
                                            // tapped since the last read), else 0
// A line the player types into (song select's search): StartTextInput turns the system's text
// input on (an input method may compose there; lane keys still read as keys), StopTextInput off
// again, and it is off from the start. ReadTypedText moves what was typed since the last read
// into text as UTF-8, whole characters, at most size - 1 bytes and a terminating zero: the bytes
// moved, -1 before PlatformInit.
int StartTextInput();
int StopTextInput();
int ReadTypedText(char* text, int size);
// Files and folders dropped on the window (text dropped is passed over), a whole drop at a time:
// a drop's paths can be read once it is complete. ReadDroppedFile moves the oldest path unread
// into path as UTF-8 with a terminating zero and returns its length in bytes; 0 with none
// waiting; -1 before PlatformInit or for a size below 1; -2 for a path of size bytes or more,
// which is passed over. At most MaxDroppedPaths wait unread; those dropped past them are lost.
int ReadDroppedFile(char* path, int size);
constexpr int MaxDroppedPaths = 10000;
int NowMilliseconds();                  // 31-bit wrapping milliseconds; -1 before PlatformInit
// How many milliseconds before the last ReadKeyboard the key went down, where that read was the
// first to see it down and the keyboard said when: 0 or more. -1 otherwise (a key not newly
// down, one pressed through a pad's button, or a platform that can't tell).
int KeyPressAge(int key);

// Game pads and other controllers, plugged in or pulled out at any moment; every one attached
// counts, so pressing L1 on any pad is pressing L1. Their buttons act as keys: while a button is
// down, ReadKeyboard reads every key bound to it as down, a press inside one frame included.
// Buttons are numbered 0 to ButtonCount - 1:
// - a game pad's (one SDL knows the layout of, whatever its maker), by position; the triggers
//   count as pressed past half way;
// - the buttons 1 to ControllerButtons of a controller SDL has no layout for (an arcade-style
//   controller): ControllerButton(n). Its further buttons and its axes are not read.
enum PadButton : int {
  PadSouth, PadEast, PadWest, PadNorth, PadBack, PadGuide, PadStart, PadLeftStick, PadRightStick,
  PadL1, PadR1, PadUp, PadDown, PadLeft, PadRight, PadMisc, PadPaddle1, PadPaddle2, PadPaddle3,
  PadPaddle4, PadTouchpad, PadL2, PadR2,
  PadButtonCount
};
constexpr int ControllerButtons = 32;
constexpr int ButtonCount = 64;
constexpr int ControllerButton(int n) { return ButtonCount - ControllerButtons + n - 1; }
// Button also reads as DirectInput key `key` (1..255); a button has at most 4 keys (the same key
// twice counts once). -1 for a button or key out of range, or a fifth key.
int BindButton(int button, int key);
int ClearButtonBindings();              // no button reads as any key
// Byte b is 1 while button b is down on any pad or controller (or was pressed since the last
// read), else 0.
int ReadButtons(unsigned char buttons[ButtonCount]);

int LoadImageFile(const char* path, int flags);  // PNG with its alpha channel; flags: 0 only
// Unscaled, top-left at (x, y); transparent: yes, blended by its alpha; no, copied opaque.
int DrawImage(int x, int y, int image, int transparent);
unsigned MakeColor(int r, int g, int b);                     // parts 0..255
int SetBrightness(int r, int g, int b);  // clamped 0..255; scales later pictures and texts
// A filled rectangle from (x, y), width by height pixels, in colour, unscaled by the brightness;
// nothing for a width or height below 1.
int DrawBox(int x, int y, int width, int height, unsigned colour);

// A font of a face named in code page 932 (an unknown face: the game's own font file once added,
// else a Japanese face). size: glyph height in pixels, -1 (any negative): 16. thickness: -1 only,
// the face's own weight. kind: 2, anti-aliased, or 0, not; no kind with an edge. charset: -1
// only, code page 932. edge: -1 or 0 only, no edge. italic: yes, slanted. handle: -1 only, a new
// handle. At most 40 fonts at once, the default font included; one more returns -1.
int CreateFontToHandle(const char* face, int size, int thickness, int kind, int charset,
                       int edge, int italic, int handle);
int SetDefaultFontSize(int size);        // size of the default font, used by MeasureFormatWidth
int MeasureFormatWidth(const char* format, ...);  // pixel width in the default font
// A font like CreateFontToHandle's whose size is fitted to a text: the largest size from fromSize
// down at which the text is at most fitWidth pixels wide in the default font, and 1 at the least;
// the very size that SetDefaultFontSize and MeasureFormatWidth("%s", text) find when they try one
// size after another from the top. The face is chosen now, as by CreateFontToHandle. The measuring
// and the opening run on the loader threads without being counted by PendingLoadCount, so that a
// screen can show meanwhile: PendingFittedFontCount counts them. thickness, kind, charset, edge
// and italic take what CreateFontToHandle takes.
int CreateFittedFontToHandle(const char* face, const char* text, int fromSize, int fitWidth,
                             int thickness, int kind, int charset, int edge, int italic);
int PendingFittedFontCount();            // fitted fonts not yet ready
// The fitted font's size and the text's width in the default font at that size; -1 (and nothing
// written) for a bad handle or one still fitting.
int GetFittedFontSize(int font, int* size, int* width);
int DrawFormatWithFont(int x, int y, unsigned colour, int font, const char* format, ...);
// As DrawFormatWithFont("%s", text). edgeColour would colour the font's edge: no font has one
// (see CreateFontToHandle), so any value draws the same. vertical: 0 only, across.
int DrawTextWithFont(int x, int y, const char* text, unsigned colour, int font, int edgeColour,
                     int vertical);
int ReleaseAllFonts();                   // deletes every font handle
// Deletes one font handle (also one still loading or fitting), and the texts drawn with it;
// -1 for a handle that is no font's or is deleted already.
int DeleteFontToHandle(int font);

// A song's sound: MP3, Ogg Vorbis, Opus, FLAC or WAV, told by the extension of path (letter case
// aside), -1 for any other name and for a file no decoder reads. maxPlays: how many plays of it
// may sound at once, 1 or more; songs play one at a time whatever it says (starting one stops
// any other). handle: -1 only, a new handle.
int LoadSoundFile(const char* path, int maxPlays, int handle);
// mode: 1 plays once, 3 again and again, both in the background. fromStart: yes only; a stopped
// sound is never resumed.
int StartSound(int sound, int mode, int fromStart);
// Plays the sound once in the background from fromMs milliseconds into it (0: from the start).
int StartSoundFrom(int sound, int fromMs);
int SoundIsPlaying(int sound);           // 1 playing, 0 not (also once it has ended), -1 bad or loading
// The song's own clock, from the samples actually mixed and when, and from how far the sound server
// says it has played them (else a frame is taken for heard the game's own buffer after its mix):
// a device that runs dry holds it, one that runs fast moves it on. What remains (the device's own
// steady latency, and the server's where it can't be asked) is the player's sound offset.
// Keeps the playing sound where a timeline has it, songMs ms into it now: where what is heard is
// more than SoundInStepMs off, the sound is moved there; a sound just started is put there before
// it is first heard. 0; -1 for a sound that is not the one playing, or where the platform can't
// tell (no sound device).
int KeepSoundInStep(int sound, double songMs);
// The sound device as the game opened it: the audio driver's name (at most size - 1 bytes, cut),
// its rate and the game's own buffer in sample frames; -1 (nothing written) without one.
int GetSoundDevice(char* driver, int size, int* rate, int* bufferFrames);
// The sound server's own latency for the game's sound (its buffer and its output's), in
// microseconds, where a sound server lies behind the driver (SDL's pulseaudio). It is asked in
// the background, 300 ms at the most, on the first call and on one with askAgain yes (a question
// under way goes on). 0 with the value written once known; 1 while asking; -1 with no server to
// ask (no sound device, another driver); -2 where the server gave no figure, or none but 0.
int GetSoundServerLatency(int askAgain, int* microseconds);
// NowMilliseconds when the playing sound's start is (or will be) heard; -1 before its first mix,
// for a sound not playing, or where the platform can't tell.
int SoundStartHeardAt(int sound);
int StopSound(int sound);
// Stops the sound where it plays and frees it, closing its file; its handle is no sound's from
// then on. -1 for a handle that is no sound's.
int DeleteSound(int sound);
constexpr double SoundInStepMs = 3;      // how far what is heard may stray from its timeline
int PlatformEnd();                       // shuts down and closes the window

// The game's own font file, for this process only: returns how many faces it added (0 on failure).
int AddPrivateFontFile(const char* path);
// Forgets the font files added above; path names the file added last, as it was given or by
// another path to it. Non-zero on success; 0 for another file or with none added.
int RemoveFontFile(const char* path);
// A modal message with an OK button; returns when it is closed (at once where it can't be shown).
void ShowMessageBox(const char* text, const char* caption);
void SleepMilliseconds(int ms);
