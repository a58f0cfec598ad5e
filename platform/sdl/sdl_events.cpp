// The SDL platform's events: the window's activity (the game stands still while it is inactive),
// its closing, the fullscreen keys, keys latched between two reads, and files dropped on the
// window. Needs SDL2.
#include "platform/sdl/sdl_events.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dropped_paths.h"
#include "platform/platform.h"
#include "platform/sdl/directinput_keys.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_lasting.h"
#include "platform/sdl/sdl_loaders.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/sdl_window.h"

namespace {

struct EventState {
  bool Up = false;  // between InitEvents and EndEvents
  bool Closed = false;
  // Window activity: inactive while minimised or hidden, or after losing a focus it once had.
  bool EverFocused = false;
  bool Focused = false;
  bool Minimised = false;
  // Keyboard by DirectInput code: down now, and went down since the last ReadKeyboard.
  unsigned char KeyDown[256] = {};
  unsigned char KeyTapped[256] = {};
  // When each key last went down, by the events' clock, and its age at the read that saw it.
  Uint32 KeyDownTicks[256] = {};
  int KeyPressAge[256] = {};
  // Text the player types into a line of the game's, while it asks for it (StartTextInput).
  bool TextWanted = false;
  std::string Typed;  // typed since the last ReadTypedText, UTF-8
  DroppedPaths Dropped;
};

constexpr size_t MaxTypedBytes = 1024;  // what waits unread; more typed before a read is dropped

EventState& State() { return LastingState<EventState>(); }

bool Inactive(const EventState& s) {
  return s.Minimised || (s.EverFocused && !s.Focused);
}

void Activate(EventState& s) {
  s.Minimised = false;
  s.Focused = true;
}

bool IsFullscreenKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  return code == SDL_SCANCODE_F11 ||
         ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
}

void HandleEvent(EventState& s, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      s.Closed = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: s.Closed = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          s.EverFocused = true;
          Activate(s);
          // The game takes no text but into its own line: otherwise an input method that saw
          // the keys first could swallow them.
          if (s.TextWanted) SDL_StartTextInput();
          else SDL_StopTextInput();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST: s.Focused = false; break;
        // What the window showed may be gone: its bars are drawn again; a new size comes with
        // new pixels.
        case SDL_WINDOWEVENT_EXPOSED: RepaintWindow(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: WindowResized(); break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: s.Minimised = true; break;
        // Without a window manager a window shown again never gets the focus back: being
        // restored or shown counts as active. Nothing else does: a mouse moving over the window,
        // for one, while the keys go to another window.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: Activate(s); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The fullscreen keys act once per press, and the game never sees them.
      if (IsFullscreenKey(e.key)) {
        if (e.type == SDL_KEYDOWN && !e.key.repeat) ToggleFullscreen();
        if (e.type == SDL_KEYDOWN) break;
      }
      const int key = DirectInputKeyFromScancode(e.key.keysym.scancode);
      if (key == 0) break;
      if (e.type == SDL_KEYDOWN) {
        if (!s.KeyDown[key]) {
          s.KeyTapped[key] = 1;  // a tap inside one frame still reads once
          s.KeyDownTicks[key] = e.key.timestamp;
        }
        s.KeyDown[key] = 1;
      } else {
        s.KeyDown[key] = 0;
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (s.TextWanted && s.Typed.size() + std::strlen(e.text.text) <= MaxTypedBytes) s.Typed += e.text.text;
      break;
    case SDL_DROPFILE:
      if (e.drop.file) DropPath(s.Dropped, e.drop.file);
      SDL_free(e.drop.file);
      break;
    case SDL_DROPCOMPLETE:
      CompleteDrop(s.Dropped);
      // Dropped from another window, the game may still be standing still: it asks for the
      // focus, so the player sees the songs come in.
      if (SdlWindow().Window) SDL_RaiseWindow(SdlWindow().Window);
      break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      HandlePadEvent(e);
      break;
    default:
      break;
  }
}

}  // namespace

void InitEvents() {
  // SDL starts with text input on; the game takes no text (see FOCUS_GAINED).
  SDL_StopTextInput();
  // Files and folders dropped on the window come a drop at a time; dropped text is passed over.
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  SDL_EventState(SDL_DROPTEXT, SDL_IGNORE);
  EventState& s = State();
  s.Up = true;
  s.Closed = false;
  s.TextWanted = false;
  s.Typed.clear();
  s.Dropped = DroppedPaths();
  // A new start has no key down, whatever was down at the last end.
  std::memset(s.KeyDown, 0, sizeof s.KeyDown);
  std::memset(s.KeyTapped, 0, sizeof s.KeyTapped);
  std::fill(std::begin(s.KeyPressAge), std::end(s.KeyPressAge), -1);
}

void EndEvents() { State().Up = false; }

void DrainEvents() {
  // SDL_PollEvent fetches what the system has once, then hands out the events up to that point
  // and says when it is through them. A frame takes at most EventsPerFrame of them, so that a
  // device flooding events can't hold it up: the rest wait for the next frames.
  constexpr int EventsPerFrame = 4096;
  EventState& s = State();
  SDL_Event e;
  bool windowEvents = false;
  bool caughtUp = false;
  for (int handled = 0; handled < EventsPerFrame; ++handled) {
    caughtUp = !SDL_PollEvent(&e);
    if (caughtUp) break;
    HandleEvent(s, e);
    windowEvents |= e.type == SDL_WINDOWEVENT || e.type == SDL_KEYDOWN;
  }
  if (windowEvents) UpdateShape();
  if (caughtUp) SyncPads();
}

bool WindowClosed() { return State().Closed; }

int PumpMessages() {
  EventState& s = State();
  if (!s.Up) return -1;
  DrainEvents();
  FinishLoads();
  // While the window is minimised or has lost the focus, the game stands still, and its clock
  // and its song with it: afterwards everything goes on where it stood, as if no time had passed.
  if (!s.Closed && Inactive(s)) {
    const long long from = SteadyMilliseconds();
    PauseSound();
    while (!s.Closed && Inactive(s)) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 100)) HandleEvent(s, e);
      FinishLoads();
    }
    ResumeSound();
    UpdateShape();
    SdlClock().StoodStillMs += SteadyMilliseconds() - from;
  }
  return s.Closed ? -1 : 0;
}

int KeyPressAge(int key) {
  const EventState& s = State();
  if (!s.Up || key < 0 || key > 255) return -1;
  return s.KeyPressAge[key];
}

int ReadKeyboard(unsigned char keys[256]) {
  EventState& s = State();
  if (!s.Up) return -1;
  DrainEvents();
  const Uint32 now = SDL_GetTicks();
  for (int k = 0; k < 256; ++k) {
    keys[k] = (s.KeyDown[k] | s.KeyTapped[k]) ? 1 : 0;
    // Event times share SDL_GetTicks' clock; one from the future would be a clock fault.
    const Uint32 age = now - s.KeyDownTicks[k];
    s.KeyPressAge[k] = s.KeyTapped[k] && age < 0x80000000u ? static_cast<int>(age) : -1;
  }
  std::memset(s.KeyTapped, 0, sizeof s.KeyTapped);
  AddButtonKeys(keys);
  return 0;
}

int StartTextInput() {
  EventState& s = State();
  if (!s.Up) return -1;
  s.TextWanted = true;
  s.Typed.clear();
  SDL_StartTextInput();
  return 0;
}

int StopTextInput() {
  EventState& s = State();
  if (!s.Up) return -1;
  s.TextWanted = false;
  s.Typed.clear();
  SDL_StopTextInput();
  return 0;
}

int ReadTypedText(char* text, int size) {
  EventState& s = State();
  if (!s.Up || !text || size < 1) return -1;
  // Whole characters only: a character cut at the end waits for the next read.
  size_t bytes = std::min(s.Typed.size(), static_cast<size_t>(size - 1));
  while (bytes > 0 && bytes < s.Typed.size() && (static_cast<unsigned char>(s.Typed[bytes]) & 0xC0) == 0x80) --bytes;
  std::memcpy(text, s.Typed.data(), bytes);
  text[bytes] = '\0';
  s.Typed.erase(0, bytes);
  return static_cast<int>(bytes);
}

int ReadDroppedFile(char* path, int size) {
  EventState& s = State();
  if (!s.Up) return -1;
  return ReadDroppedPath(s.Dropped, path, size);
}
