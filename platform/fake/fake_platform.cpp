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

#include "platform/platform.h"
#include "platform/platform_arguments.h"

namespace {

struct FakeState {
  bool initialised = false;
  bool async = false;
  long long clock = 0;
  int pendingLoads = 0;
  int pendingFittedFonts = 0;
  int pumps = 0;
  int closeAfterPumps = 0;
  bool closed = false;
  bool recording = true;
  int fontFileFaces = 1;
  std::string fontFile;  // as AddPrivateFontFile was given it, while it is added
  int defaultFontSize = 16;
  int nextImage = 1;
  int nextSound = 1001;
  int nextFont = 2001;
  int fontCount = 1;  // the default font
  unsigned char keys[256] = {};
  unsigned char buttons[ButtonCount] = {};
  std::vector<int> buttonKeys[ButtonCount];
  std::vector<std::string> calls;
  std::set<std::string> failingPaths;
  std::map<int, int> soundStates;
  std::map<int, int> soundStartedFrom;  // sound: where it was last started, in ms
  std::set<int> sounds;
  std::set<int> fonts;
  std::map<int, std::pair<int, int>> fittedFonts;  // handle: size, width
  std::function<int(const std::string&, int)> measure;
  WindowShape shape;
  int shapeChanges = 0;
};

FakeState& State() {
  static FakeState state;
  return state;
}

std::string Text(long long value) { return std::to_string(value); }
std::string Text(const char* text) { return text ? text : ""; }
const std::string& Text(const std::string& text) { return text; }

// Logs "Name(arg,arg,...)". Only while recording does it make the text: a long simulated play
// with recording off (a ten-hour autoplay) spends no time on calls nobody reads.
template <class... Args>
void Log(const char* name, const Args&... args) {
  if (!State().recording) return;
  std::string call = std::string(name) + "(";
  [[maybe_unused]] const char* separator = "";
  ((call += separator, call += Text(args), separator = ","), ...);
  State().calls.push_back(call + ")");
}

int LogResult(int result) {
  if (State().recording) State().calls.back() += "=" + Text(result);
  return result;
}

std::string Format(const char* format, va_list args) {
  char buffer[2048];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}

int DefaultMeasure(const std::string& text, int size) {
  return static_cast<int>(text.size()) * size / 2;
}

}  // namespace

void FakeReset() { State() = FakeState(); }
const std::vector<std::string>& FakeCalls() { return State().calls; }

std::string FakeLog(const std::string& prefix) {
  std::string s;
  for (const std::string& c : State().calls) {
    if (c.compare(0, prefix.size(), prefix) != 0) continue;
    if (!s.empty()) s += ' ';
    s += c;
  }
  return s;
}

void FakeClearLog() { State().calls.clear(); }
void FakeSetRecording(bool on) { State().recording = on; }
void FakeSetClock(int ms) { State().clock = ms; }
int FakeClock() { return static_cast<int>(State().clock & 0x7FFFFFFF); }
void FakeSetKey(int key, bool down) { State().keys[key & 255] = down ? 1 : 0; }
void FakeReleaseAllKeys() { std::memset(State().keys, 0, sizeof State().keys); }
int FakeSoundStartedFrom(int sound) {
  const auto it = State().soundStartedFrom.find(sound);
  return it == State().soundStartedFrom.end() ? -1 : it->second;
}
void FakeSetButton(int button, bool down) {
  if (button >= 0 && button < ButtonCount) State().buttons[button] = down ? 1 : 0;
}
std::vector<int> FakeButtonKeys(int button) {
  return button >= 0 && button < ButtonCount ? State().buttonKeys[button] : std::vector<int>{};
}
void FakeSetPendingLoads(int count) { State().pendingLoads = count; }
void FakeSetPendingFittedFonts(int count) { State().pendingFittedFonts = count; }
void FakeSetSoundState(int sound, int state) { State().soundStates[sound] = state; }
void FakeFailLoadsOf(const std::string& path) { State().failingPaths.insert(path); }
void FakeSetCloseAfterPumps(int pumps) { State().closeAfterPumps = pumps; }
void FakeSetFontFileFaces(int faces) { State().fontFileFaces = faces; }
void FakeSetMeasure(std::function<int(const std::string&, int)> measure) {
  State().measure = std::move(measure);
}

int ChangeWindowMode(int windowed) {
  Log("ChangeWindowMode", windowed);
  State().shape.fullscreen = windowed ? 0 : 1;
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
  State().initialised = true;
  State().shapeChanges = 0;
  return 0;
}

int SelectBackBuffer(int screen) {
  Log("SelectBackBuffer", screen);
  return screen == BackBufferScreen ? 0 : -1;
}

int SetAsyncLoading(int on) {
  Log("SetAsyncLoading", on);
  State().async = on != 0;
  return 0;
}

int PendingLoadCount() { return State().pendingLoads; }

void FakeShapeWindow(const WindowShape& shape) {
  State().shape = shape;
  ++State().shapeChanges;
}

int SetWindowShape(const WindowShape& shape) {
  Log("SetWindowShape", shape.width, shape.height, shape.maximised, shape.fullscreen, shape.sharp);
  State().shape = shape;
  return 0;
}

int GetWindowShape(WindowShape& shape) {
  shape = State().shape;
  return State().shapeChanges;
}

int PumpMessages() {
  FakeState& s = State();
  Log("PumpMessages");
  ++s.pumps;
  if (s.closeAfterPumps > 0 && s.pumps >= s.closeAfterPumps) s.closed = true;
  return s.closed ? -1 : 0;
}

int ClearBackBuffer() {
  Log("ClearBackBuffer");
  return 0;
}

int PresentFrame() {
  Log("PresentFrame");
  return State().initialised && !State().closed ? 0 : -1;
}

int ReadKeyboard(unsigned char keys[256]) {
  const FakeState& s = State();
  std::memcpy(keys, s.keys, 256);
  for (int b = 0; b < ButtonCount; ++b)
    if (s.buttons[b])
      for (int key : s.buttonKeys[b]) keys[key] = 1;
  return 0;
}

int BindButton(int button, int key) {
  FakeState& s = State();
  if (button < 0 || button >= ButtonCount || key < 1 || key > 255) return -1;
  std::vector<int>& keys = s.buttonKeys[button];
  if (std::find(keys.begin(), keys.end(), key) != keys.end()) return 0;
  if (keys.size() >= 4) return -1;
  keys.push_back(key);
  return 0;
}

int ClearButtonBindings() {
  for (auto& keys : State().buttonKeys) keys.clear();
  return 0;
}

int ReadButtons(unsigned char buttons[ButtonCount]) {
  std::memcpy(buttons, State().buttons, ButtonCount);
  return 0;
}

int NowMilliseconds() { return State().initialised ? static_cast<int>(State().clock & 0x7FFFFFFF) : -1; }

int LoadImageFile(const char* path, int flags) {
  Log("LoadImageFile", path, flags);
  if (!ImageFlagsTaken(flags) || State().failingPaths.count(path)) return LogResult(-1);
  return LogResult(State().nextImage++);
}

int DrawImage(int x, int y, int image, int transparent) {
  Log("DrawImage", x, y, image, transparent);
  return image > 0 ? 0 : -1;
}

unsigned MakeColor(int r, int g, int b) {
  return (static_cast<unsigned>(r & 255) << 16) | (static_cast<unsigned>(g & 255) << 8) |
         static_cast<unsigned>(b & 255);
}

int SetBrightness(int r, int g, int b) {
  Log("SetBrightness", r, g, b);
  return 0;
}

int CreateFontToHandle(const char* face, int size, int thickness, int kind, int charset,
                       int edge, int italic, int handle) {
  FakeState& s = State();
  Log("CreateFontToHandle", face, size, thickness, kind, charset, edge, italic, handle);
  if (!FontTaken(thickness, kind, charset, edge) || handle != NewHandle || s.fontCount >= 40)
    return LogResult(-1);
  ++s.fontCount;
  s.fonts.insert(s.nextFont);
  return LogResult(s.nextFont++);
}

int SetDefaultFontSize(int size) {
  Log("SetDefaultFontSize", size);
  State().defaultFontSize = size;
  return 0;
}

int MeasureFormatWidth(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  FakeState& s = State();
  Log("MeasureFormatWidth", text);
  int width = s.measure ? s.measure(text, s.defaultFontSize) : DefaultMeasure(text, s.defaultFontSize);
  return LogResult(width);
}

int CreateFittedFontToHandle(const char* face, const char* text, int fromSize, int fitWidth,
                             int thickness, int kind, int charset, int edge, int italic) {
  FakeState& s = State();
  Log("CreateFittedFontToHandle", face, text, fromSize, fitWidth, thickness, kind, charset, edge, italic);
  if (!FontTaken(thickness, kind, charset, edge) || s.fontCount >= 40) return LogResult(-1);
  ++s.fontCount;
  const std::string measured = Text(text).substr(0, 2047);
  int size = std::clamp(fromSize, 1, 255);
  int width = 0;
  for (;; --size) {
    width = s.measure ? s.measure(measured, size) : DefaultMeasure(measured, size);
    if (width <= fitWidth || size == 1) break;
  }
  s.fonts.insert(s.nextFont);
  s.fittedFonts[s.nextFont] = {size, width};
  return LogResult(s.nextFont++);
}

int PendingFittedFontCount() { return State().pendingFittedFonts; }

int GetFittedFontSize(int font, int* size, int* width) {
  FakeState& s = State();
  const auto fitted = s.fittedFonts.find(font);
  if (s.pendingFittedFonts > 0 || fitted == s.fittedFonts.end()) return -1;
  if (size) *size = fitted->second.first;
  if (width) *width = fitted->second.second;
  return 0;
}

int DrawFormatWithFont(int x, int y, unsigned colour, int font, const char* format, ...) {
  if (!State().recording) return 0;
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%06X", colour);
  Log("DrawFormatWithFont", x, y, hex, font, text);
  return 0;
}

int DrawTextWithFont(int x, int y, const char* text, unsigned colour, int font, int edgeColour,
                     int vertical) {
  const int result = TextDirectionTaken(vertical) ? 0 : -1;
  if (!State().recording) return result;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%06X", colour);
  Log("DrawTextWithFont", x, y, text, hex, font, edgeColour, vertical);
  return result;
}

int ReleaseAllFonts() {
  Log("ReleaseAllFonts");
  State().fonts.clear();
  State().fontCount = 1;
  return 0;
}

int LoadSoundFile(const char* path, int maxPlays, int handle) {
  FakeState& s = State();
  Log("LoadSoundFile", path, maxPlays, handle);
  if (!SoundLoadTaken(maxPlays, handle) || s.failingPaths.count(path)) return LogResult(-1);
  s.sounds.insert(s.nextSound);
  s.soundStates[s.nextSound] = 0;
  return LogResult(s.nextSound++);
}

int StartSound(int sound, int mode, int fromStart) {
  FakeState& s = State();
  Log("StartSound", sound, mode, fromStart);
  if (!s.sounds.count(sound) || !SoundStartTaken(mode, fromStart)) return -1;
  s.soundStates[sound] = 1;
  s.soundStartedFrom[sound] = 0;
  return 0;
}

int StartSoundFrom(int sound, int fromMs) {
  FakeState& s = State();
  Log("StartSoundFrom", sound, fromMs);
  if (!s.sounds.count(sound)) return -1;
  s.soundStates[sound] = 1;
  s.soundStartedFrom[sound] = std::max(fromMs, 0);
  return 0;
}

int SoundIsPlaying(int sound) {
  FakeState& s = State();
  Log("SoundIsPlaying", sound);
  auto it = s.soundStates.find(sound);
  return LogResult(it == s.soundStates.end() ? -1 : it->second);
}

int StopSound(int sound) {
  FakeState& s = State();
  Log("StopSound", sound);
  if (!s.sounds.count(sound)) return -1;
  s.soundStates[sound] = 0;
  return 0;
}

int PlatformEnd() {
  Log("PlatformEnd");
  State().initialised = false;
  return 0;
}

int AddPrivateFontFile(const char* path) {
  Log("AddPrivateFontFile", path);
  if (State().fontFileFaces > 0) State().fontFile = Text(path);
  return LogResult(State().fontFileFaces);
}

// The file added is known by the path it was given: the fake has no files to find it by another.
int RemoveFontFile(const char* path) {
  FakeState& s = State();
  Log("RemoveFontFile", path);
  if (s.fontFile.empty() || Text(path) != s.fontFile) return LogResult(0);
  s.fontFile.clear();
  return LogResult(1);
}

void ShowMessageBox(const char* text, const char* caption) {
  Log("ShowMessageBox", text, caption);
}

void SleepMilliseconds(int ms) {
  Log("SleepMilliseconds", ms);
  if (ms > 0) State().clock += ms;
}
