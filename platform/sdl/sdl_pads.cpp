// Game pads and controllers on the SDL platform, plugged in and pulled out at any moment: their
// buttons read as the game's buttons and, through the bindings, as keys. Needs SDL2's game
// controller subsystem; where it can't start, the game runs on the keyboard alone.
#include "platform/sdl/sdl_pads.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_lifecycle.h"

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
  for (PadDevice& pad : s.pads)
    if (pad.id == id) return &pad;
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
  if (down && !(pad.down & bit)) {
    s.buttonsTappedForKeys |= bit;
    s.buttonsTappedForButtons |= bit;
  }
  pad.down = down ? pad.down | bit : pad.down & ~bit;
}

void OpenGamePad(PadState& s, int deviceIndex) {
  if (OpenOrGone(s, deviceIndex)) return;
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) return;  // pulled out again before it could be opened
  PadDevice pad;
  pad.controller = controller;
  pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  s.pads.push_back(pad);
}

void OpenController(PadState& s, int deviceIndex) {
  if (OpenOrGone(s, deviceIndex)) return;
  SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
  if (!joystick) return;
  PadDevice pad;
  pad.joystick = joystick;
  pad.id = SDL_JoystickInstanceID(joystick);
  s.pads.push_back(pad);
}

void Close(const PadDevice& pad) {
  if (pad.controller) SDL_GameControllerClose(pad.controller);
  else SDL_JoystickClose(pad.joystick);
}

// What it held is released with it: its buttons count no more.
void ClosePad(PadState& s, SDL_JoystickID id) {
  const auto it = std::find_if(s.pads.begin(), s.pads.end(), [&](const PadDevice& p) { return p.id == id; });
  if (it == s.pads.end()) return;
  Close(*it);
  s.pads.erase(it);
}

// Its buttons as SDL has them now.
Uint64 ButtonsNow(const PadDevice& pad) {
  Uint64 down = 0;
  if (pad.controller) {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
      if (SDL_GameControllerGetButton(pad.controller, static_cast<SDL_GameControllerButton>(b)))
        down |= Bit(b);
    }
    const struct {
      int button;
      SDL_GameControllerAxis axis;
    } triggers[] = {{PadL2, SDL_CONTROLLER_AXIS_TRIGGERLEFT}, {PadR2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}};
    for (const auto& trigger : triggers) {
      if (TriggerDown(pad.down & Bit(trigger.button), SDL_GameControllerGetAxis(pad.controller, trigger.axis)))
        down |= Bit(trigger.button);
    }
  } else {
    const int buttons = std::min(SDL_JoystickNumButtons(pad.joystick), ControllerButtons);
    for (int b = 0; b < buttons; ++b)
      if (SDL_JoystickGetButton(pad.joystick, b)) down |= Bit(ControllerButton(b + 1));
  }
  return down;
}

}  // namespace

PadState& SdlPads() { return LastingState<PadState>(); }

void InitPads() {
  PadState& s = SdlPads();
  s.pads.clear();
  s.buttonsTappedForKeys = 0;
  s.buttonsTappedForButtons = 0;
  // Pads and controllers already plugged in arrive as events, like those plugged in later.
  s.padsStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!s.padsStarted) SDL_Log("no game pads or controllers, the keyboard only: %s", SDL_GetError());
}

void EndPads() {
  PadState& s = SdlPads();
  for (const PadDevice& pad : s.pads) Close(pad);
  s.pads.clear();
  s.buttonsTappedForKeys = 0;
  s.buttonsTappedForButtons = 0;
  if (s.padsStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  s.padsStarted = false;
}

void HandlePadEvent(const SDL_Event& e) {
  PadState& s = SdlPads();
  if (!s.padsStarted) return;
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
      if (pad && pad->controller && e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
        SetButton(s, *pad, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      PadDevice* pad = FindPad(s, e.caxis.which);
      const int button = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT    ? PadL2
                         : e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? PadR2
                                                                            : -1;
      if (pad && pad->controller && button >= 0)
        SetButton(s, *pad, button, TriggerDown(pad->down & Bit(button), e.caxis.value));
      break;
    }
    // A game pad's buttons as a joystick's are read by position instead, above.
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      PadDevice* pad = FindPad(s, e.jbutton.which);
      if (pad && !pad->controller && e.jbutton.button < ControllerButtons)
        SetButton(s, *pad, ControllerButton(e.jbutton.button + 1), e.type == SDL_JOYBUTTONDOWN);
      break;
    }
    default:
      break;
  }
}

void SyncPads() {
  PadState& s = SdlPads();
  for (size_t i = 0; i < s.pads.size();) {
    PadDevice& pad = s.pads[i];
    // Pulled out, its event lost: closed as if it had come.
    const bool attached = pad.controller ? SDL_GameControllerGetAttached(pad.controller)
                                         : SDL_JoystickGetAttached(pad.joystick);
    if (!attached) {
      Close(pad);
      s.pads.erase(s.pads.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const Uint64 now = ButtonsNow(pad);
    for (Uint64 changed = now ^ pad.down; changed != 0; changed &= changed - 1) {
      const int button = __builtin_ctzll(changed);
      SetButton(s, pad, button, (now & Bit(button)) != 0);
    }
    ++i;
  }
}

void AddButtonKeys(unsigned char keys[256]) {
  PadState& s = SdlPads();
  Uint64 active = s.buttonsTappedForKeys;
  s.buttonsTappedForKeys = 0;
  for (const PadDevice& pad : s.pads) active |= pad.down;
  for (; active != 0; active &= active - 1)
    for (const unsigned char key : s.buttonKeys[__builtin_ctzll(active)])
      if (key != 0) keys[key] = 1;
}

int BindButton(int button, int key) {
  if (button < 0 || button >= ButtonCount || key < 1 || key > 255) return -1;
  unsigned char* keys = SdlPads().buttonKeys[button];
  unsigned char* end = keys + 4;
  if (std::find(keys, end, key) != end) return 0;
  unsigned char* free = std::find(keys, end, 0);
  if (free == end) return -1;
  *free = static_cast<unsigned char>(key);
  return 0;
}

int ClearButtonBindings() {
  std::fill(&SdlPads().buttonKeys[0][0], &SdlPads().buttonKeys[0][0] + sizeof SdlPads().buttonKeys, 0);
  return 0;
}

int ReadButtons(unsigned char buttons[ButtonCount]) {
  if (!PlatformUp()) return -1;
  PadState& s = SdlPads();
  DrainEvents();
  Uint64 active = s.buttonsTappedForButtons;
  s.buttonsTappedForButtons = 0;
  for (const PadDevice& pad : s.pads) active |= pad.down;
  for (int b = 0; b < ButtonCount; ++b) buttons[b] = (active >> b) & 1;
  return 0;
}
