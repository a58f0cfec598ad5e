// The recording platform's controls, for tests: every platform call is logged with its
// arguments, and the clock, keyboard, pending loads, sounds and load failures are set by hand.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

// A fresh platform: not initialised, clock at 0, every key up, no handles, nothing logged.
void FakeReset();

// Every call since the last reset or FakeClearLog, in order, e.g. "DrawImage(0,0,1,1)".
const std::vector<std::string>& FakeCalls();
// The calls joined by single spaces; only those starting with prefix, when one is given.
std::string FakeLog(const std::string& prefix = "");
void FakeClearLog();
// Whether calls are logged at all (on after a reset); a long simulated play turns it off.
void FakeSetRecording(bool on);

void FakeSetClock(int ms);               // what NowMilliseconds returns (after PlatformInit)
int FakeClock();
void FakeSetKey(int key, bool down);     // DirectInput key code
void FakeReleaseAllKeys();
void FakeSetKeyPressAge(int key, int ms);  // what KeyPressAge returns (-1 until set, and after a reset)
void FakeSetButton(int button, bool down);  // a pad's or controller's button (platform.h)
// The keys BindButton gave the button (the bindings are not logged).
std::vector<int> FakeButtonKeys(int button);
void FakeSetPendingLoads(int count);     // what PendingLoadCount returns
void FakeSetPendingFittedFonts(int count);  // what PendingFittedFontCount returns; while it is
                                            // not 0, no fitted font tells its size
void FakeSetSoundState(int sound, int state);  // what SoundIsPlaying returns for a handle
int FakeSoundStartedFrom(int sound);  // ms into the sound of its last start; -1: never started
// Where KeepSoundInStep last asked the sound to be; -1: never asked.
double FakeSoundInStepAt(int sound);
void FakeSetSoundStartHeardAt(int sound, int ms);  // what SoundStartHeardAt returns (-1 until set)
// What GetSoundServerLatency returns (-1 until set) and, with 0, the microseconds it writes.
void FakeSetSoundServerLatency(int status, int microseconds);
void FakeFailLoadsOf(const std::string& path); // loads of this exact path return -1
// The player reshapes the window (resizes, maximises, F11): GetWindowShape reports one change more.
void FakeShapeWindow(const WindowShape& shape);
void FakeSetCloseAfterPumps(int pumps);  // PumpMessages returns -1 from that call on (0: never)
void FakeSetFontFileFaces(int faces);    // what AddPrivateFontFile returns (default 1)
// Width of a text in the default font at its size; the default is 10 pixels per byte at size 20,
// scaled linearly: bytes * size / 2.
void FakeSetMeasure(std::function<int(const std::string& text, int size)> measure);

// Types text (UTF-8) as the player would, while text input is on; nothing while it is off.
void FakeType(const std::string& text);
// Whether text input is on (StartTextInput until StopTextInput).
bool FakeTextInputOn();
// The player drops these files and folders on the window, in one drop.
void FakeDropFiles(const std::vector<std::string>& paths);
