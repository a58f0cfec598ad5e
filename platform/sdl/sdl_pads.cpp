// Game pads and controllers on the SDL platform, plugged in and pulled out at any moment: their
// buttons read as the game's buttons and, through the bindings, as keys. Needs SDL2's game
// controller subsystem; where it can't start, the game runs on the keyboard alone.
#include "platform/sdl/sdl_pads.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_lasting.h"

namespace {

// A game pad's buttons are SDL's, by position.
constexpr bool SameNumbersAsSdl() {
  constexpr int pairs[][2] = {
      {PadSouth, SDL_CONTROLLER_BUTTON_A},           {PadEast, SDL_CONTROLLER_BUTTON_B},
      {PadWest, SDL_CONTROLLER_BUTTON_X},            {PadNorth, SDL_CONTROLLER_BUTTON_Y},
      {PadBack, SDL_CONTROLLER_BUTTON_BACK},         {PadGuide, SDL_CONTROLLER_BUTTON_GUIDE},
      {PadStart, SDL_CONTROLLER_BUTTON_START},       {PadLeftStick, SDL_CONTROLLER_BUTTON_LEFTSTICK},
      {PadRightStick, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
      {PadL1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},   {PadR1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
      {PadUp, SDL_CONTROLLER_BUTTON_DPAD_UP},        {PadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
      {PadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},    {PadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
      {PadMisc, SDL_CONTROLLER_BUTTON_MISC1},        {PadPaddle1, SDL_CONTROLLER_BUTTON_PADDLE1},
      {PadPaddle2, SDL_CONTROLLER_BUTTON_PADDLE2},   {PadPaddle3, SDL_CONTROLLER_BUTTON_PADDLE3},
      {PadPaddle4, SDL_CONTROLLER_BUTTON_PADDLE4},   {PadTouchpad, SDL_CONTROLLER_BUTTON_TOUCHPAD},
      {PadL2, SDL_CONTROLLER_BUTTON_MAX},  // the triggers follow SDL's buttons
  };
  for (const auto& pair : pairs)
    if (pair[0] != pair[1]) return false;
  return true;
}
static_assert(SameNumbersAsSdl());
static_assert(PadButtonCount <= ControllerButton(1), "a game pad's buttons and a controller's are apart");
static_assert(ButtonCount <= 64, "a device's buttons fit in one Uint64");

// A trigger is pressed past half way and released only well below it, so that a trigger
// trembling about the middle doesn't press again and again.
constexpr int TriggerPressedAbove = 16384;
constexpr int TriggerReleasedBelow = 12288;

Uint64 Bit(int button) { return Uint64{1} << button; }

bool TriggerDown(bool wasDown, int value) {
  return wasDown ? value >= TriggerReleasedBelow : value > TriggerPressedAbove;
}

PadDevice* FindPad(PadState& s, SDL_JoystickID id) {
  for (PadDevice& pad : s.Pads)
    if (pad.Id == id) return &pad;
  return nullptr;
}

// Whether the device at that index needs no opening: it is open already, or gone already.
bool OpenOrGone(PadState& s, int deviceIndex) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  return id < 0 || FindPad(s, id) != nullptr;
}

// A button going down latches a press for both readers, so a press inside one frame reads once.
void SetButton(PadState& s, PadDevice& pad, int button, bool down) {
  const Uint64 bit = Bit(button);
  if (down && !(pad.Down & bit)) {
    s.ButtonsTappedForKeys |= bit;
    s.ButtonsTappedForButtons |= bit;
  }
  pad.Down = down ? pad.Down | bit : pad.Down & ~bit;
}

void OpenGamePad(PadState& s, int deviceIndex) {
  if (OpenOrGone(s, deviceIndex)) return;
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) return;  // pulled out again before it could be opened
  PadDevice pad;
  pad.Controller = controller;
  pad.Id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  s.Pads.push_back(pad);
}

void OpenController(PadState& s, int deviceIndex) {
  if (OpenOrGone(s, deviceIndex)) return;
  SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
  if (!joystick) return;
  PadDevice pad;
  pad.Joystick = joystick;
  pad.Id = SDL_JoystickInstanceID(joystick);
  s.Pads.push_back(pad);
}

void Close(const PadDevice& pad) {
  if (pad.Controller) SDL_GameControllerClose(pad.Controller);
  else SDL_JoystickClose(pad.Joystick);
}

// What it held is released with it: its buttons count no more.
void ClosePad(PadState& s, SDL_JoystickID id) {
  const auto it = std::find_if(s.Pads.begin(), s.Pads.end(), [&](const PadDevice& p) { return p.Id == id; });
  if (it == s.Pads.end()) return;
  Close(*it);
  s.Pads.erase(it);
}

// Its buttons as SDL has them now.
Uint64 ButtonsNow(const PadDevice& pad) {
  Uint64 down = 0;
  if (pad.Controller) {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
      if (SDL_GameControllerGetButton(pad.Controller, static_cast<SDL_GameControllerButton>(b)))
        down |= Bit(b);
    }
    const struct {
      int Button;
      SDL_GameControllerAxis Axis;
    } triggers[] = {{PadL2, SDL_CONTROLLER_AXIS_TRIGGERLEFT}, {PadR2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}};
    for (const auto& trigger : triggers) {
      if (TriggerDown(pad.Down & Bit(trigger.Button), SDL_GameControllerGetAxis(pad.Controller, trigger.Axis)))
        down |= Bit(trigger.Button);
    }
  } else {
    const int buttons = std::min(SDL_JoystickNumButtons(pad.Joystick), ControllerButtons);
    for (int b = 0; b < buttons; ++b)
      if (SDL_JoystickGetButton(pad.Joystick, b)) down |= Bit(ControllerButton(b + 1));
  }
  return down;
}

}  // namespace

PadState& SdlPads() { return LastingState<PadState>(); }

void InitPads() {
  PadState& s = SdlPads();
  s.Up = true;
  s.Pads.clear();
  s.ButtonsTappedForKeys = 0;
  s.ButtonsTappedForButtons = 0;
  // Pads and controllers already plugged in arrive as events, like those plugged in later.
  s.PadsStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!s.PadsStarted) SDL_Log("no game pads or controllers, the keyboard only: %s", SDL_GetError());
}

void EndPads() {
  PadState& s = SdlPads();
  s.Up = false;
  for (const PadDevice& pad : s.Pads) Close(pad);
  s.Pads.clear();
  s.ButtonsTappedForKeys = 0;
  s.ButtonsTappedForButtons = 0;
  if (s.PadsStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  s.PadsStarted = false;
}

void HandlePadEvent(const SDL_Event& e) {
  PadState& s = SdlPads();
  if (!s.PadsStarted) return;
  switch (e.type) {
    // A game pad comes as both events; it is opened as one by the second.
    case SDL_CONTROLLERDEVICEADDED: OpenGamePad(s, e.cdevice.which); break;
    case SDL_JOYDEVICEADDED:
      if (!SDL_IsGameController(e.jdevice.which)) OpenController(s, e.jdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED: ClosePad(s, e.cdevice.which); break;
    case SDL_JOYDEVICEREMOVED: ClosePad(s, e.jdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      PadDevice* pad = FindPad(s, e.cbutton.which);
      if (pad && pad->Controller && e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
        SetButton(s, *pad, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      PadDevice* pad = FindPad(s, e.caxis.which);
      const int button = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT    ? PadL2
                         : e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? PadR2
                                                                            : -1;
      if (pad && pad->Controller && button >= 0)
        SetButton(s, *pad, button, TriggerDown(pad->Down & Bit(button), e.caxis.value));
      break;
    }
    // A game pad's buttons as a joystick's are read by position instead, above.
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      PadDevice* pad = FindPad(s, e.jbutton.which);
      if (pad && !pad->Controller && e.jbutton.button < ControllerButtons)
        SetButton(s, *pad, ControllerButton(e.jbutton.button + 1), e.type == SDL_JOYBUTTONDOWN);
      break;
    }
    default:
      break;
  }
}

void SyncPads() {
  PadState& s = SdlPads();
  for (size_t i = 0; i < s.Pads.size();) {
    PadDevice& pad = s.Pads[i];
    // Pulled out, its event lost: closed as if it had come.
    const bool attached = pad.Controller ? SDL_GameControllerGetAttached(pad.Controller)
                                         : SDL_JoystickGetAttached(pad.Joystick);
    if (!attached) {
      Close(pad);
      s.Pads.erase(s.Pads.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const Uint64 now = ButtonsNow(pad);
    for (Uint64 changed = now ^ pad.Down; changed != 0; changed &= changed - 1) {
      const int button = __builtin_ctzll(changed);
      SetButton(s, pad, button, (now & Bit(button)) != 0);
    }
    ++i;
  }
}

void AddButtonKeys(unsigned char keys[256]) {
  PadState& s = SdlPads();
  Uint64 active = s.ButtonsTappedForKeys;
  s.ButtonsTappedForKeys = 0;
  for (const PadDevice& pad : s.Pads) active |= pad.Down;
  for (; active != 0; active &= active - 1)
    for (const unsigned char key : s.ButtonKeys[__builtin_ctzll(active)])
      if (key != 0) keys[key] = 1;
}

int BindButton(int button, int key) {
  if (button < 0 || button >= ButtonCount || key < 1 || key > 255) return -1;
  unsigned char* keys = SdlPads().ButtonKeys[button];
  unsigned char* end = keys + 4;
  if (std::find(keys, end, key) != end) return 0;
  unsigned char* free = std::find(keys, end, 0);
  if (free == end) return -1;
  *free = static_cast<unsigned char>(key);
  return 0;
}

int ClearButtonBindings() {
  std::fill(&SdlPads().ButtonKeys[0][0], &SdlPads().ButtonKeys[0][0] + sizeof SdlPads().ButtonKeys, 0);
  return 0;
}

int ReadButtons(unsigned char buttons[ButtonCount]) {
  PadState& s = SdlPads();
  if (!s.Up) return -1;
  DrainEvents();
  Uint64 active = s.ButtonsTappedForButtons;
  s.ButtonsTappedForButtons = 0;
  for (const PadDevice& pad : s.Pads) active |= pad.Down;
  for (int b = 0; b < ButtonCount; ++b) buttons[b] = (active >> b) & 1;
  return 0;
}
