// What the SDL platform's parts share: one state struct, the handle tables and the loader.
// Internal to platform/sdl; the game sees only platform/platform.h.
#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/regular_file.h"

// Handles carry their kind in bits 24 to 27 and the slot index plus one below, so no handle is
// ever 0 and a picture handle is never taken for a sound.
enum class HandleKind { Image = 1, Sound = 2, Font = 3 };

enum class SlotState { Loading, Ready, Dropped };

struct ImageSlot {
  SlotState state = SlotState::Loading;
  SDL_Surface* surface = nullptr;  // decoded on a worker, turned into the texture on the main thread
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  bool opaque = false;  // every pixel fully opaque: drawn without blending, which costs less
};

struct SoundSlot {
  SlotState state = SlotState::Loading;
  Mix_Music* music = nullptr;   // streams from the file, which it owns
  long long lengthMs = -2;      // the song's length once asked for; -1 where it can't be told
};

struct FontSlot {
  SlotState state = SlotState::Loading;
  TTF_Font* font = nullptr;
  int kind = 2;
  bool released = false;  // ReleaseAllFonts came while it was still loading
  // A fitted font (CreateFittedFontToHandle): its size, and its text's width at that size.
  int fittedSize = -1;
  int fittedWidth = -1;
};

// A game pad or controller plugged in, known by SDL's instance id.
struct PadDevice {
  SDL_JoystickID id = -1;
  SDL_GameController* controller = nullptr;  // a game pad SDL knows the layout of, or
  SDL_Joystick* joystick = nullptr;          // a controller read button by button
  Uint64 down = 0;                           // bit b: its button b is down
};

struct CachedText {
  std::string key;  // font handle and text
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
};

struct SdlPlatform {
  // Set before PlatformInit.
  std::string caption;
  bool waitForRetrace = false;

  bool initialised = false;
  bool closed = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // The game's 640x480 back buffer: every drawing goes here, and PresentFrame scales it into the
  // window. With a graphics card it is a texture the window's renderer draws into (screen);
  // without one, a surface that SDL's software renderer draws into (screenSurface) and the
  // platform scales into the window's own pixels. Where neither can be had, the game draws
  // straight into the window, scaled by SDL.
  SDL_Texture* screen = nullptr;
  SDL_Surface* screenSurface = nullptr;
  bool repaintWindow = true;  // the whole window, bars too, at the next present (else the picture)
  // The window's pixels as last sent; new ones (a new size) reach the display a band at a time.
  const SDL_Surface* windowPixels = nullptr;
  int windowBandsSent = 0;
  // The window as the player left it (set before PlatformInit: as it opens), and how many times it
  // has changed since.
  WindowShape shape;
  int shapeChanges = 0;
  bool audioOpen = false;

  // Window activity: inactive while minimised or hidden, or after losing a focus it once had.
  bool everFocused = false;
  bool focused = false;
  bool minimised = false;
  // The game's clock stands still while the game does: the milliseconds it stood still so far.
  long long stoodStillMs = 0;

  // Keyboard by DirectInput code: down now, and went down since the last ReadKeyboard.
  unsigned char keyDown[256] = {};
  unsigned char keyTapped[256] = {};

  // Game pads and controllers (sdl_pads.cpp): those plugged in, and the keys each button reads
  // as (0: none). Buttons pressed since the last ReadKeyboard and the last ReadButtons, bit b for
  // button b: a press and release inside one frame still reads once in each.
  bool padsStarted = false;  // SDL's game controller subsystem is up
  std::vector<PadDevice> pads;
  unsigned char buttonKeys[ButtonCount][4] = {};
  Uint64 buttonsTappedForKeys = 0;
  Uint64 buttonsTappedForButtons = 0;

  int brightness[3] = {255, 255, 255};

  // Handle tables; slots are never moved, so workers may fill them while the tables grow.
  std::vector<std::unique_ptr<ImageSlot>> images;
  std::atomic<long long> pictureBytes{0};  // what the pictures take decoded, loading ones included
  std::vector<std::unique_ptr<SoundSlot>> sounds;
  std::vector<std::unique_ptr<FontSlot>> fonts;
  int playingSound = 0;  // the handle whose music was started last
  // Where no sound device exists, SDL's dummy driver plays faster than real time: a song then
  // counts as playing for its own length on the game's clock, from when it was started.
  bool soundClockedByGame = false;
  // GameMilliseconds() when playingSound was at its start: when it was started, less where in
  // the song it was started from.
  long long soundStartedAt = 0;
  bool soundLoops = false;       // started to play again and again

  // Fonts and text: TTF is not thread-safe, so every TTF call holds this lock, but for the
  // measuring that a loader thread does in a font no other thread ever sees (sdl_text.cpp).
  std::mutex ttfMutex;
  TTF_Font* defaultFont = nullptr;
  bool defaultFontTried = false;
  int defaultFontSize = 16;      // as SetDefaultFontSize set it
  int defaultFontOpenSize = 0;   // the size the default font is set to now
  std::string defaultFontFile;   // the default font's face, chosen at its first use
  bool defaultFontFileChosen = false;
  int liveFonts = 1;  // the default font counts
  // Texts drawn lately, most recent first; the least recently drawn go when it is full.
  std::list<CachedText> textCache;
  std::unordered_map<std::string, std::list<CachedText>::iterator> textCacheIndex;
  size_t textCacheBytes = 0;  // the cached textures' pixels
  // Fonts by face: the file each face name resolved to, and the game's own registered file.
  std::mutex fontconfigMutex;
  std::unordered_map<std::string, std::string> faceFiles;
  std::string appFontFile;

  // Background loading.
  bool async = false;
  std::mutex loadMutex;
  std::condition_variable loadWake;
  std::deque<std::function<void()>> queuedWork;         // for the workers
  std::deque<std::function<bool()>> idleWork;           // for the workers when nothing is queued
  struct FinishedLoad {
    std::function<void()> finish;
    bool idle;  // counted by pendingIdleLoads, not pendingLoads
  };
  std::deque<FinishedLoad> finishedLoads;               // for the main thread
  std::vector<std::thread> workers;
  bool stopping = false;
  // Held while SDL shows a message box from a forked child: the workers take no work, and the
  // box waits until none is in the middle of any (busyWorkers, under loadMutex).
  bool loadersHeld = false;
  int busyWorkers = 0;
  bool loadsPending = false;  // pendingLoads is not 0: idle work waits (under loadMutex)
  int pendingLoads = 0;
  int pendingIdleLoads = 0;
};

SdlPlatform& Sdl();

int MakeHandle(HandleKind kind, size_t index);
// The slot index of a handle of that kind, or -1 when it is not one.
int SlotIndex(HandleKind kind, int handle, size_t tableSize);

// The slot of a handle of that kind that has finished loading, or nullptr.
template <class Slot>
Slot* ReadySlot(HandleKind kind, int handle, const std::vector<std::unique_ptr<Slot>>& table) {
  const int index = SlotIndex(kind, handle, table.size());
  return index >= 0 && table[index]->state == SlotState::Ready ? table[index].get() : nullptr;
}

// Runs work (on a worker when loading is asynchronous), then finish on the main thread.
void SubmitLoad(std::function<void()> work, std::function<void()> finish);
// Whether the calling thread is one of the loader threads.
bool OnLoaderThread();
// Like SubmitLoad, for work that the game does not wait for at once, in short steps: the workers
// take a step only once no other load is pending (all are finished, on the main thread too), so
// that the screen those loads hold back shows first and no load waits behind a step for long;
// they run step after step until one returns true. Counted by pendingIdleLoads.
void SubmitIdleLoad(std::function<bool()> step, std::function<void()> finish);
// Runs the main-thread half of every load the workers have finished.
void FinishLoads();
void StopLoaders();

// The game's clock in milliseconds, not wrapped: the steady clock less the time the game stood
// still (NowMilliseconds is its low 31 bits).
long long GameMilliseconds();

// A stream reading the regular file at path (see OpenRegularFile), or nullptr.
SDL_RWops* OpenRegularFileStream(const char* path);

// Parts of PlatformInit and PlatformEnd that belong to other files.
void EndLoaderThreadText();  // a loader thread's own fonts, closed as it ends
void InitImages();
void InitText();
void InitSound();
void InitPads();
void EndImages();
void EndText();
void EndSound();
void EndPads();  // closes every pad and controller

// Handles the events that have come (window, keyboard, pads), at most a frame's worth.
void DrainEvents(SdlPlatform& s);

// Game pads and controllers (sdl_pads.cpp). An event of a pad or controller being plugged in,
// pulled out, or a button or trigger moving; any other is ignored.
void HandlePadEvent(SdlPlatform& s, const SDL_Event& e);
// Every pad's buttons as SDL has them now: called once every event up to now has been handled,
// it mends what events were lost (a full event queue drops them) so that no button stays down.
void SyncPads(SdlPlatform& s);
// Marks every key bound to a button that is down, or was pressed since the last call, in keys.
void AddButtonKeys(SdlPlatform& s, unsigned char keys[256]);
// The song stands still with the game, and goes on where it was.
void PauseSound();
void ResumeSound();

// Where the back buffer goes in a window of that many real pixels: at 4:3, centred; with sharp,
// at a whole multiple of its size where one fits.
SDL_Rect ScreenPlacement(int outputWidth, int outputHeight, bool sharp);

// Colour parts of a MakeColor value scaled by the brightness.
SDL_Color ScaledColour(unsigned colour);
