// The recording platform: the same operations as the SDL one, without a window. Each call is
// logged as "Name(arg,arg,...)", with "=result" where it returns a handle or a measure. It
// refuses the argument values the SDL platform refuses (platform_arguments.h).
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/dropped_paths.h"
#include "platform/platform.h"
#include "platform/platform_arguments.h"

namespace {

// Answers for a machine that isn't there: what an operation returns comes from values a test has
// set, and the logged ones append a line of text to a shared log. Everything lives in the one
// FakeState that State() hands out, so what a Fake control sets is what the next operation reads.
// An operation that logs its result calls Log first and LogResult last, with no other logging
// between, because LogResult extends the newest line. Time stands still until FakeSetClock,
// SleepMilliseconds or FakeReset changes it.
struct FakeState {
  bool Initialised = false;
  bool Async = false;
  long long Clock = 0;
  int PendingLoads = 0;
  int PendingFittedFonts = 0;
  int Pumps = 0;
  int CloseAfterPumps = 0;
  // Set by PumpMessages and kept until FakeReset; PresentFrame fails from then on.
  bool Closed = false;
  bool Recording = true;
  int FontFileFaces = 1;
  std::string FontFile;  // as AddPrivateFontFile was given it, while it is added
  int DefaultFontSize = 16;
  // Images, sounds and fonts count up from separate bases, so up to 1000 of each a handle in the
  // log also tells its kind. A deleted handle's number isn't given out again before FakeReset.
  int NextImage = 1;
  int NextSound = 1001;
  int NextFont = 2001;
  int FontCount = 1;  // the default font
  unsigned char Keys[256] = {};
  std::map<int, int> KeyPressAges;  // key: ms, as FakeSetKeyPressAge set it
  unsigned char Buttons[ButtonCount] = {};
  std::vector<int> ButtonKeys[ButtonCount];
  std::vector<std::string> Calls;
  std::set<std::string> FailingPaths;
  std::map<int, int> SoundStates;
  std::map<int, int> SoundStartedFrom;  // sound: where it was last started, in ms
  std::map<int, double> SoundInStepAt;   // sound: where KeepSoundInStep last asked it to be
  std::map<int, int> SoundStartHeardAt;  // sound: what SoundStartHeardAt returns
  bool TextWanted = false;   // StartTextInput until StopTextInput
  std::string Typed;         // what FakeType typed, unread
  DroppedPaths Dropped;      // what FakeDropFiles dropped, unread
  int ServerLatencyStatus = -1;           // what GetSoundServerLatency returns
  int ServerLatency = 0;                  // and writes, where that is 0
  // The live handles. SoundStates is separate: FakeSetSoundState can add a state for a handle that
  // isn't here, and SoundIsPlaying looks at the states alone.
  std::set<int> Sounds;
  std::set<int> Fonts;
  std::map<int, std::pair<int, int>> FittedFonts;  // handle: size, width
  std::function<int(const std::string&, int)> Measure;
  WindowShape Shape;
  int ShapeChanges = 0;
};

// Made on first use. FakeReset assigns into this same object, so a reference taken from here stays
// good across a reset.
FakeState& State() {
  static FakeState state;
  return state;
}

std::string Text(long long value) { return std::to_string(value); }
// A null pointer is logged as empty text; a std::string can't be made from one.
std::string Text(const char* text) { return text ? text : ""; }
const std::string& Text(const std::string& text) { return text; }

// Logs "Name(arg,arg,...)". Only while recording does it make the text: a long simulated play
// with recording off (a ten-hour autoplay) spends no time on calls nobody reads.
template <class... Args>
void Log(const char* name, const Args&... args) {
  if (!State().Recording) return;
  std::string call = std::string(name) + "(";
  // Empty before the first argument, a comma from then on, so arguments 1 and 2 give "(1,2)".
  // Without arguments the fold below is empty and this goes unused.
  [[maybe_unused]] const char* separator = "";
  ((call += separator, call += Text(args), separator = ","), ...);
  State().Calls.push_back(call + ")");
}

// Extends the line logged last, so "LoadImageFile(a.png,0)" becomes "LoadImageFile(a.png,0)=1",
// and hands the result back for the caller to return.
int LogResult(int result) {
  if (State().Recording) State().Calls.back() += "=" + Text(result);
  return result;
}

// Text past 2047 bytes is cut, the last byte of the buffer being the terminating zero. The caller
// still has to end args.
std::string Format(const char* format, va_list args) {
  char buffer[2048];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}

// Multiplies before halving, so an odd size keeps its half: 3 bytes at size 15 are 45 / 2 = 22
// pixels, not 3 * 7 = 21.
int DefaultMeasure(const std::string& text, int size) {
  return static_cast<int>(text.size()) * size / 2;
}

}  // namespace

// Replaces the whole object, so a field added to FakeState with a default needs no line here.
void FakeReset() { State() = FakeState(); }
const std::vector<std::string>& FakeCalls() { return State().Calls; }

std::string FakeLog(const std::string& prefix) {
  std::string s;
  for (const std::string& c : State().Calls) {
    // An empty prefix matches the start of every call, so it keeps them all.
    if (c.compare(0, prefix.size(), prefix) != 0) continue;
    if (!s.empty()) s += ' ';
    s += c;
  }
  return s;
}

void FakeClearLog() { State().Calls.clear(); }
void FakeSetRecording(bool on) { State().Recording = on; }
void FakeSetClock(int ms) { State().Clock = ms; }
// The low 31 bits, so the time wraps to 0 after 2147483647 and is never negative. It can be read
// without PlatformInit, unlike NowMilliseconds.
int FakeClock() { return static_cast<int>(State().Clock & 0x7FFFFFFF); }
// The mask keeps any number inside the array: 256 sets key 0.
void FakeSetKey(int key, bool down) { State().Keys[key & 255] = down ? 1 : 0; }
// Held buttons stay down, so the keys bound to them still read as pressed.
void FakeReleaseAllKeys() { std::memset(State().Keys, 0, sizeof State().Keys); }
void FakeSetKeyPressAge(int key, int ms) { State().KeyPressAges[key] = ms; }
int FakeSoundStartedFrom(int sound) {
  const auto it = State().SoundStartedFrom.find(sound);
  return it == State().SoundStartedFrom.end() ? -1 : it->second;
}
void FakeSetButton(int button, bool down) {
  if (button >= 0 && button < ButtonCount) State().Buttons[button] = down ? 1 : 0;
}
double FakeSoundInStepAt(int sound) {
  const auto it = State().SoundInStepAt.find(sound);
  return it == State().SoundInStepAt.end() ? -1 : it->second;
}
void FakeSetSoundStartHeardAt(int sound, int ms) { State().SoundStartHeardAt[sound] = ms; }
void FakeSetSoundServerLatency(int status, int microseconds) {
  State().ServerLatencyStatus = status;
  State().ServerLatency = microseconds;
}
std::vector<int> FakeButtonKeys(int button) {
  return button >= 0 && button < ButtonCount ? State().ButtonKeys[button] : std::vector<int>{};
}
void FakeSetPendingLoads(int count) { State().PendingLoads = count; }
void FakeSetPendingFittedFonts(int count) { State().PendingFittedFonts = count; }
// No sound ends by itself as the clock moves; a test sets the state to 0 here to end one.
void FakeSetSoundState(int sound, int state) { State().SoundStates[sound] = state; }
void FakeFailLoadsOf(const std::string& path) { State().FailingPaths.insert(path); }
// Pumps are counted from the last FakeReset, not from this call: after 3 pumps, a value of 2
// closes the window at the next one.
void FakeSetCloseAfterPumps(int pumps) { State().CloseAfterPumps = pumps; }
void FakeSetFontFileFaces(int faces) { State().FontFileFaces = faces; }
// An empty function brings DefaultMeasure back.
void FakeSetMeasure(std::function<int(const std::string&, int)> measure) {
  State().Measure = std::move(measure);
}

int ChangeWindowMode(int windowed) {
  Log("ChangeWindowMode", windowed);
  State().Shape.Fullscreen = windowed ? 0 : 1;
  return 0;
}

int SetWindowTitle(const char* caption) {
  Log("SetWindowTitle", caption);
  return 0;
}

int SetWaitForRetrace(int wait) {
  Log("SetWaitForRetrace", wait);
  return 0;
}

int PlatformInit() {
  Log("PlatformInit");
  State().Initialised = true;
  // The count starts again here, while the shape set beforehand stays.
  State().ShapeChanges = 0;
  return 0;
}

int SelectBackBuffer(int screen) {
  Log("SelectBackBuffer", screen);
  return screen == BackBufferScreen ? 0 : -1;
}

int SetAsyncLoading(int on) {
  Log("SetAsyncLoading", on);
  State().Async = on != 0;
  return 0;
}

int PendingLoadCount() { return State().PendingLoads; }

// Stands for the player's hand, so it is counted and not logged; SetWindowShape, the game's own
// call, is logged and not counted.
void FakeShapeWindow(const WindowShape& shape) {
  State().Shape = shape;
  ++State().ShapeChanges;
}

int SetWindowShape(const WindowShape& shape) {
  Log("SetWindowShape", shape.Width, shape.Height, shape.Maximised, shape.Fullscreen, shape.Sharp);
  State().Shape = shape;
  return 0;
}

int GetWindowShape(WindowShape& shape) {
  shape = State().Shape;
  return State().ShapeChanges;
}

int PumpMessages() {
  FakeState& s = State();
  Log("PumpMessages");
  ++s.Pumps;
  // With CloseAfterPumps at 3, two calls return 0, the third and later ones -1. Setting it back to
  // 0 afterwards doesn't reopen the window.
  if (s.CloseAfterPumps > 0 && s.Pumps >= s.CloseAfterPumps) s.Closed = true;
  return s.Closed ? -1 : 0;
}

int ClearBackBuffer() {
  Log("ClearBackBuffer");
  return 0;
}

int PresentFrame() {
  Log("PresentFrame");
  return State().Initialised && !State().Closed ? 0 : -1;
}

int KeyPressAge(int key) {
  const auto it = State().KeyPressAges.find(key);
  return it == State().KeyPressAges.end() ? -1 : it->second;
}

// Lays the keys of held buttons over the held keys in the caller's array only, so once a button is
// released its keys read as up again unless FakeSetKey holds them.
int ReadKeyboard(unsigned char keys[256]) {
  const FakeState& s = State();
  std::memcpy(keys, s.Keys, 256);
  for (int b = 0; b < ButtonCount; ++b)
    if (s.Buttons[b])
      for (int key : s.ButtonKeys[b]) keys[key] = 1;
  return 0;
}

int BindButton(int button, int key) {
  FakeState& s = State();
  // ReadKeyboard uses bound keys as indexes into its 256 bytes, so nothing out of range may get
  // past here.
  if (button < 0 || button >= ButtonCount || key < 1 || key > 255) return -1;
  std::vector<int>& keys = s.ButtonKeys[button];
  // Looked for before the limit is tested, so binding a key again succeeds even on a button that
  // has 4.
  if (std::find(keys.begin(), keys.end(), key) != keys.end()) return 0;
  if (keys.size() >= 4) return -1;
  keys.push_back(key);
  return 0;
}

int ClearButtonBindings() {
  for (auto& keys : State().ButtonKeys) keys.clear();
  return 0;
}

int ReadButtons(unsigned char buttons[ButtonCount]) {
  std::memcpy(buttons, State().Buttons, ButtonCount);
  return 0;
}

int NowMilliseconds() { return State().Initialised ? static_cast<int>(State().Clock & 0x7FFFFFFF) : -1; }

int LoadImageFile(const char* path, int flags) {
  Log("LoadImageFile", path, flags);
  // A refused load uses up no number: the next good one gets the handle this one would have had.
  if (!ImageFlagsTaken(flags) || State().FailingPaths.count(path)) return LogResult(-1);
  return LogResult(State().NextImage++);
}

int DrawImage(int x, int y, int image, int transparent) {
  Log("DrawImage", x, y, image, transparent);
  return image > 0 ? 0 : -1;
}

unsigned MakeColor(int r, int g, int b) {
  // Red is the highest byte: 255, 128, 0 gives 0xFF8000. Each part keeps its low 8 bits, so 256
  // becomes 0.
  return (static_cast<unsigned>(r & 255) << 16) | (static_cast<unsigned>(g & 255) << 8) |
         static_cast<unsigned>(b & 255);
}

int SetBrightness(int r, int g, int b) {
  Log("SetBrightness", r, g, b);
  return 0;
}

int DrawBox(int x, int y, int width, int height, unsigned colour) {
  Log("DrawBox", x, y, width, height, colour);
  return width > 0 && height > 0 ? 0 : -1;
}

int CreateFontToHandle(const char* face, int size, int thickness, int kind, int charset,
                       int edge, int italic, int handle) {
  FakeState& s = State();
  Log("CreateFontToHandle", face, size, thickness, kind, charset, edge, italic, handle);
  // FontCount starts at 1 for the default font, so 39 more fit before the limit of 40.
  if (!FontTaken(thickness, kind, charset, edge) || handle != NewHandle || s.FontCount >= 40)
    return LogResult(-1);
  ++s.FontCount;
  s.Fonts.insert(s.NextFont);
  return LogResult(s.NextFont++);
}

int SetDefaultFontSize(int size) {
  Log("SetDefaultFontSize", size);
  State().DefaultFontSize = size;
  return 0;
}

int MeasureFormatWidth(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  FakeState& s = State();
  // The finished text is logged, not the format. It is made even with recording off, because the
  // width depends on it.
  Log("MeasureFormatWidth", text);
  int width = s.Measure ? s.Measure(text, s.DefaultFontSize) : DefaultMeasure(text, s.DefaultFontSize);
  return LogResult(width);
}

// Fits the size at once, with no background work. GetFittedFontSize still withholds it while a
// test keeps PendingFittedFonts above 0.
int CreateFittedFontToHandle(const char* face, const char* text, int fromSize, int fitWidth,
                             int thickness, int kind, int charset, int edge, int italic) {
  FakeState& s = State();
  Log("CreateFittedFontToHandle", face, text, fromSize, fitWidth, thickness, kind, charset, edge, italic);
  if (!FontTaken(thickness, kind, charset, edge) || s.FontCount >= 40) return LogResult(-1);
  ++s.FontCount;
  // Cut where Format cuts, so a longer text is fitted to the same width that
  // MeasureFormatWidth("%s", text) gives.
  const std::string measured = Text(text).substr(0, 2047);
  int size = std::clamp(fromSize, 1, 255);
  int width = 0;
  // 10 bytes from size 20 into 80 pixels measure 100, 95, 90, 85 and 80 by default, so size 16 is
  // taken. Size 1 ends the search even if the text is still too wide, so width can exceed
  // fitWidth.
  for (;; --size) {
    width = s.Measure ? s.Measure(measured, size) : DefaultMeasure(measured, size);
    if (width <= fitWidth || size == 1) break;
  }
  s.Fonts.insert(s.NextFont);
  s.FittedFonts[s.NextFont] = {size, width};
  return LogResult(s.NextFont++);
}

int PendingFittedFontCount() { return State().PendingFittedFonts; }

int GetFittedFontSize(int font, int* size, int* width) {
  FakeState& s = State();
  const auto fitted = s.FittedFonts.find(font);
  if (s.PendingFittedFonts > 0 || fitted == s.FittedFonts.end()) return -1;
  // Either pointer may be null where the caller wants just the other value.
  if (size) *size = fitted->second.first;
  if (width) *width = fitted->second.second;
  return 0;
}

int DrawFormatWithFont(int x, int y, unsigned colour, int font, const char* format, ...) {
  // Leaves before the text is formatted, as its only use is the log.
  if (!State().Recording) return 0;
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  char hex[16];
  // Padded to six hex digits, so 255 is logged as 0000FF.
  std::snprintf(hex, sizeof hex, "%06X", colour);
  Log("DrawFormatWithFont", x, y, hex, font, text);
  return 0;
}

int DrawTextWithFont(int x, int y, const char* text, unsigned colour, int font, int edgeColour,
                     int vertical) {
  // Worked out before the recording test, so a refused direction returns -1 whether or not calls
  // are logged.
  const int result = TextDirectionTaken(vertical) ? 0 : -1;
  if (!State().Recording) return result;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%06X", colour);
  Log("DrawTextWithFont", x, y, text, hex, font, edgeColour, vertical);
  return result;
}

int DeleteFontToHandle(int font) {
  FakeState& s = State();
  Log("DeleteFontToHandle", font);
  // Nothing erased means an unknown or already deleted handle; lowering FontCount then would let
  // more than 40 fonts exist.
  if (!s.Fonts.erase(font)) return LogResult(-1);
  s.FittedFonts.erase(font);
  --s.FontCount;
  return LogResult(0);
}

int ReleaseAllFonts() {
  Log("ReleaseAllFonts");
  State().Fonts.clear();
  // 1, not 0: the default font has no handle to release and still counts.
  State().FontCount = 1;
  return 0;
}

int LoadSoundFile(const char* path, int maxPlays, int handle) {
  FakeState& s = State();
  Log("LoadSoundFile", path, maxPlays, handle);
  if (!SoundLoadTaken(maxPlays, handle) || s.FailingPaths.count(path)) return LogResult(-1);
  s.Sounds.insert(s.NextSound);
  // Gives the new handle a state, so SoundIsPlaying answers 0 for it and not -1.
  s.SoundStates[s.NextSound] = 0;
  return LogResult(s.NextSound++);
}

int StartSound(int sound, int mode, int fromStart) {
  FakeState& s = State();
  Log("StartSound", sound, mode, fromStart);
  if (!s.Sounds.count(sound) || !SoundStartTaken(mode, fromStart)) return -1;
  s.SoundStates[sound] = 1;
  s.SoundStartedFrom[sound] = 0;
  return 0;
}

int StartSoundFrom(int sound, int fromMs) {
  FakeState& s = State();
  Log("StartSoundFrom", sound, fromMs);
  if (!s.Sounds.count(sound)) return -1;
  s.SoundStates[sound] = 1;
  // A negative start counts as 0, which leaves -1 from FakeSoundStartedFrom to mean never started.
  s.SoundStartedFrom[sound] = std::max(fromMs, 0);
  return 0;
}

int SoundIsPlaying(int sound) {
  FakeState& s = State();
  Log("SoundIsPlaying", sound);
  auto it = s.SoundStates.find(sound);
  return LogResult(it == s.SoundStates.end() ? -1 : it->second);
}

int StopSound(int sound) {
  FakeState& s = State();
  Log("StopSound", sound);
  if (!s.Sounds.count(sound)) return -1;
  s.SoundStates[sound] = 0;
  return 0;
}

int StartTextInput() {
  Log("StartTextInput");
  State().TextWanted = true;
  // Text left unread from earlier typing can't turn up in the new input.
  State().Typed.clear();
  return 0;
}

int StopTextInput() {
  Log("StopTextInput");
  State().TextWanted = false;
  State().Typed.clear();
  return 0;
}

// Not logged: song select reads every frame.
int ReadTypedText(char* text, int size) {
  FakeState& s = State();
  if (!text || size < 1) return -1;
  // One byte is kept for the zero: with size 4, "hello" gives "hel" and leaves "lo" for the next
  // read.
  const size_t bytes = std::min(s.Typed.size(), static_cast<size_t>(size - 1));
  std::memcpy(text, s.Typed.data(), bytes);
  text[bytes] = '\0';
  s.Typed.erase(0, bytes);
  return static_cast<int>(bytes);
}

void FakeType(const std::string& text) {
  if (State().TextWanted) State().Typed += text;
}

bool FakeTextInputOn() { return State().TextWanted; }

// Not logged: the title and song select read every frame.
int ReadDroppedFile(char* path, int size) {
  FakeState& s = State();
  // Paths dropped before PlatformInit stay queued and can be read after it.
  if (!s.Initialised) return -1;
  return ReadDroppedPath(s.Dropped, path, size);
}

void FakeDropFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) DropPath(State().Dropped, path);
  // Comes after the last path, since a drop can be read only once it is complete.
  CompleteDrop(State().Dropped);
}

int DeleteSound(int sound) {
  FakeState& s = State();
  Log("DeleteSound", sound);
  if (!s.Sounds.erase(sound)) return LogResult(-1);
  // Without this SoundIsPlaying would go on answering for the deleted handle.
  s.SoundStates.erase(sound);
  return LogResult(0);
}

// Not logged: a play asks every frame.
int KeepSoundInStep(int sound, double songMs) {
  FakeState& s = State();
  if (!s.Sounds.count(sound)) return -1;
  // Only notes the position for FakeSoundInStepAt; each call replaces the last.
  s.SoundInStepAt[sound] = songMs;
  return 0;
}

int GetSoundDevice(char* driver, int size, int* rate, int* bufferFrames) {
  // Everything is checked before the first write, so a failure leaves the caller's values alone.
  if (!State().Initialised || !driver || size < 1 || !rate || !bufferFrames) return -1;
  std::snprintf(driver, static_cast<size_t>(size), "%s", "fake");
  *rate = 44100;
  *bufferFrames = 512;
  return 0;
}

int GetSoundServerLatency(int askAgain, int* microseconds) {
  FakeState& s = State();
  Log("GetSoundServerLatency", askAgain);
  if (!s.Initialised || !microseconds) return LogResult(-1);
  // For any other status the caller's value stays untouched.
  if (s.ServerLatencyStatus == 0) *microseconds = s.ServerLatency;
  return LogResult(s.ServerLatencyStatus);
}

int SoundStartHeardAt(int sound) {
  const auto it = State().SoundStartHeardAt.find(sound);
  return it == State().SoundStartHeardAt.end() ? -1 : it->second;
}

int PlatformEnd() {
  Log("PlatformEnd");
  // The log, clock and handles stay, so a test can look at them after the shutdown.
  State().Initialised = false;
  return 0;
}

int AddPrivateFontFile(const char* path) {
  Log("AddPrivateFontFile", path);
  // Remembered only if a face was added; a later successful add replaces it.
  if (State().FontFileFaces > 0) State().FontFile = Text(path);
  return LogResult(State().FontFileFaces);
}

// The file added is known by the path it was given: the fake has no files to find it by another.
int RemoveFontFile(const char* path) {
  FakeState& s = State();
  Log("RemoveFontFile", path);
  // The empty test comes first, so an empty path doesn't match when nothing is added.
  if (s.FontFile.empty() || Text(path) != s.FontFile) return LogResult(0);
  s.FontFile.clear();
  return LogResult(1);
}

void ShowMessageBox(const char* text, const char* caption) {
  Log("ShowMessageBox", text, caption);
}

void SleepMilliseconds(int ms) {
  Log("SleepMilliseconds", ms);
  // Moves the clock without waiting, so a loop that sleeps until some time ends quickly. Zero or
  // less leaves it alone.
  if (ms > 0) State().Clock += ms;
}
