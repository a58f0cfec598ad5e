// Game pads and controllers on the SDL platform, played by SDL's virtual joysticks, and songs
// started part way in on the dummy audio driver. Offscreen video, like sdl_platform_test.cpp.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_loaders.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/sdl/sdl_sound.h"

namespace {

// A virtual device as a test holds it: its joystick, to move its buttons and axes.
struct Device {
  SDL_Joystick* Joystick = nullptr;
  SDL_JoystickID Id = -1;
};

class SdlPadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ClearButtonBindings();
    ASSERT_EQ(0, Start());
    ClockBefore = SdlClock().StoodStillMs;
  }

  static int Start() {
    // SDL takes no press of a pad while none of its windows has the keyboard focus, and the
    // offscreen window never gets it. (SDL forgets its hints at every end.)
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return PlatformInit();
  }

  void TearDown() override {
    PlatformEnd();  // closes the test's own joysticks too
    SdlClock().StoodStillMs = ClockBefore;
    ClearButtonBindings();
    unsetenv("SDL_AUDIODRIVER");
  }

  // Plugs in a virtual device; the game sees it at its next read.
  static Device Attach(SDL_JoystickType type, int buttons, int axes) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(type);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.naxes = static_cast<Uint16>(axes);
    if (type == SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
      // Its buttons and axes in SDL's order: SDL lays it out by them.
      desc.button_mask = (1u << buttons) - 1;
      desc.axis_mask = (1u << axes) - 1;
    }
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    Device device;
    device.Joystick = SDL_JoystickOpen(index);
    device.Id = SDL_JoystickInstanceID(device.Joystick);
    return device;
  }

  // A game pad with every button SDL lays out for a virtual one (all but the touchpad), two
  // sticks and two triggers.
  static Device AttachGamePad() {
    return Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_BUTTON_PADDLE4 + 1,
                  SDL_CONTROLLER_AXIS_MAX);
  }

  static void Detach(Device& device) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == device.Id) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(device.Joystick);
    device = Device();
  }

  static void Set(const Device& device, int button, bool down) {
    ASSERT_EQ(0, SDL_JoystickSetVirtualButton(device.Joystick, button, down ? 1 : 0)) << SDL_GetError();
  }

  // A trigger pulled that far, 0 to 1, as the game pad's layout reads it.
  static void Pull(const Device& device, SDL_GameControllerAxis trigger, double pull) {
    // The joystick's whole range becomes the trigger's 0 to 32767.
    const int value = static_cast<int>(pull * 65535) - 32768;
    ASSERT_EQ(0, SDL_JoystickSetVirtualAxis(device.Joystick, trigger, static_cast<Sint16>(value)));
  }

  // The devices report what they have now: events that wait for the game's next read.
  static void Report() { SDL_JoystickUpdate(); }

  // The keys that read as down, as "31 57".
  static std::string Keys() {
    unsigned char keys[256];
    if (ReadKeyboard(keys) != 0) return "failed";
    std::string down;
    for (int k = 0; k < 256; ++k)
      if (keys[k]) down += (down.empty() ? "" : " ") + std::to_string(k);
    return down;
  }

  // The buttons that read as down, as "0 21".
  static std::string Buttons() {
    unsigned char buttons[ButtonCount];
    if (ReadButtons(buttons) != 0) return "failed";
    std::string down;
    for (int b = 0; b < ButtonCount; ++b)
      if (buttons[b]) down += (down.empty() ? "" : " ") + std::to_string(b);
    return down;
  }

  // The game's clock moves on by that many milliseconds at once.
  static void LetTheClockRun(long long ms) { SdlClock().StoodStillMs -= ms; }

  static bool EventsWaiting() { return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE; }

  long long ClockBefore = 0;
};

TEST(SdlPadsBeforeInit, ReadsRefuseQuietly) {
  unsigned char keys[256];
  unsigned char buttons[ButtonCount];
  EXPECT_EQ(-1, ReadKeyboard(keys));
  EXPECT_EQ(-1, ReadButtons(buttons));
}

// What the tests below stand on: SDL lays out the virtual game pad, and not the arcade stick.
TEST_F(SdlPadsTest, TheVirtualGamePadHasALayoutAndTheArcadeStickNone) {
  Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 20, 6);
  Attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, 9, 0);
  ASSERT_EQ(2, SDL_NumJoysticks());
  EXPECT_TRUE(SDL_IsGameController(0));
  EXPECT_FALSE(SDL_IsGameController(1));
}

TEST_F(SdlPadsTest, EveryGamePadButtonReadsAsItsKeyAndTheTriggersPastHalfWay) {
  struct Case {
    const char* Name;
    int Button;
    double Pull;  // a trigger: how far it is pulled; a button: unused
    bool Down;
  };
  const Case cases[] = {
      {"south", PadSouth, 0, true},           {"east", PadEast, 0, true},
      {"west", PadWest, 0, true},             {"north", PadNorth, 0, true},
      {"back", PadBack, 0, true},             {"guide", PadGuide, 0, true},
      {"start", PadStart, 0, true},           {"left stick", PadLeftStick, 0, true},
      {"right stick", PadRightStick, 0, true}, {"L1", PadL1, 0, true},
      {"R1", PadR1, 0, true},                 {"up", PadUp, 0, true},
      {"down", PadDown, 0, true},             {"left", PadLeft, 0, true},
      {"right", PadRight, 0, true},           {"misc", PadMisc, 0, true},
      {"paddle 1", PadPaddle1, 0, true},      {"paddle 2", PadPaddle2, 0, true},
      {"paddle 3", PadPaddle3, 0, true},      {"paddle 4", PadPaddle4, 0, true},
      {"L2 past half way", PadL2, 0.6, true}, {"L2 short of half way", PadL2, 0.45, false},
      {"R2 past half way", PadR2, 0.6, true}, {"R2 short of half way", PadR2, 0.45, false},
      {"L2 all the way", PadL2, 1.0, true},
  };
  // Each button its own key, none of them a button's own number.
  for (int b = 0; b < PadButtonCount; ++b) ASSERT_EQ(0, BindButton(b, 100 + b));
  const Device pad = AttachGamePad();
  Keys();
  for (const Case& c : cases) {
    const bool trigger = c.Button == PadL2 || c.Button == PadR2;
    const auto axis = c.Button == PadL2 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    if (trigger) Pull(pad, axis, c.Pull);
    else Set(pad, c.Button, true);
    const std::string key = c.Down ? std::to_string(100 + c.Button) : "";
    EXPECT_EQ(key, Keys()) << c.Name;
    EXPECT_EQ(c.Down ? std::to_string(c.Button) : "", Buttons()) << c.Name;
    if (trigger) Pull(pad, axis, 0);
    else Set(pad, c.Button, false);
    EXPECT_EQ("", Keys()) << c.Name << ": released";
    EXPECT_EQ("", Buttons()) << c.Name << ": released";
  }
}

TEST_F(SdlPadsTest, ANewStartHasNoKeyOrButtonDown) {
  BindButton(PadSouth, 32);
  const Device pad = AttachGamePad();
  Keys();
  Set(pad, PadSouth, true);
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_S;
  e.key.state = SDL_PRESSED;
  SDL_PushEvent(&e);
  ASSERT_EQ("31 32", Keys());
  PlatformEnd();
  ASSERT_EQ(0, Start());
  EXPECT_EQ("", Keys());
  EXPECT_EQ("", Buttons());
  // The bindings stay.
  const Device again = AttachGamePad();
  Keys();
  Set(again, PadSouth, true);
  EXPECT_EQ("32", Keys());
}

// Pulled back a little past half way, a trigger stays down; it goes up only well below it.
TEST_F(SdlPadsTest, ATremblingTriggerDoesNotChatter) {
  const Device pad = AttachGamePad();
  Buttons();
  struct Step {
    double Pull;
    const char* Reads;
  };
  const Step steps[] = {{0.45, ""}, {0.55, "21"}, {0.45, "21"}, {0.52, "21"}, {0.42, "21"},
                        {0.30, ""},  {0.45, ""},   {0.60, "21"}, {0.0, ""}};
  for (const Step& step : steps) {
    Pull(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, step.Pull);
    EXPECT_EQ(step.Reads, Buttons()) << "pulled " << step.Pull;
  }
}

TEST_F(SdlPadsTest, APressInsideOneFrameReadsOnceAsItsKeyAndOnceAsAButton) {
  BindButton(PadSouth, 31);
  BindButton(PadR2, 57);
  const Device pad = AttachGamePad();
  Keys();
  Set(pad, PadSouth, true);
  Pull(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.9);
  Report();
  Set(pad, PadSouth, false);
  Pull(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  EXPECT_EQ("31 57", Keys());
  EXPECT_EQ("0 22", Buttons()) << "the keys' read leaves the buttons' own";
  EXPECT_EQ("", Keys());
  EXPECT_EQ("", Buttons());
  // The other way round: the buttons read first.
  Set(pad, PadSouth, true);
  Report();
  Set(pad, PadSouth, false);
  EXPECT_EQ("0", Buttons());
  EXPECT_EQ("", Buttons());
  EXPECT_EQ("31", Keys());
  EXPECT_EQ("", Keys());
}

TEST_F(SdlPadsTest, AButtonReadsAsUpToFourKeysAndAKeyAsAnyOfItsButtons) {
  ASSERT_EQ(0, BindButton(PadLeft, 33));
  ASSERT_EQ(0, BindButton(PadLeft, 203));
  ASSERT_EQ(0, BindButton(PadLeft, 203)) << "the same key again takes no more room";
  ASSERT_EQ(0, BindButton(PadUp, 34));
  ASSERT_EQ(0, BindButton(PadUp, 200));
  ASSERT_EQ(0, BindButton(PadWest, 33));
  ASSERT_EQ(0, BindButton(PadWest, 1));
  ASSERT_EQ(0, BindButton(PadWest, 255));
  ASSERT_EQ(0, BindButton(PadWest, 2));
  const Device pad = AttachGamePad();
  Keys();
  Buttons();
  Set(pad, PadLeft, true);
  EXPECT_EQ("33 203", Keys());
  Set(pad, PadUp, true);
  EXPECT_EQ("33 34 200 203", Keys());
  Set(pad, PadLeft, false);
  Set(pad, PadUp, false);
  Set(pad, PadWest, true);
  EXPECT_EQ("1 2 33 255", Keys());
  Set(pad, PadWest, false);
  EXPECT_EQ("", Keys());
  EXPECT_EQ("2 11 13", Buttons()) << "each pressed since the buttons were last read";
  // Out of range, or one key too many: refused, and nothing else changes.
  struct Case {
    const char* Name;
    int Button;
    int Key;
  };
  const Case refused[] = {
      {"a fifth key", PadWest, 3},  {"button -1", -1, 40},          {"button past the last", ButtonCount, 40},
      {"key 0", PadEast, 0},        {"key 256", PadEast, 256},      {"key -1", PadEast, -1},
  };
  for (const Case& c : refused) EXPECT_EQ(-1, BindButton(c.Button, c.Key)) << c.Name;
  Set(pad, PadEast, true);
  Set(pad, PadWest, true);
  EXPECT_EQ("1 2 33 255", Keys());
  // Unbound, the buttons still read as buttons.
  ClearButtonBindings();
  EXPECT_EQ("", Keys());
  EXPECT_EQ("1 2", Buttons());
}

TEST_F(SdlPadsTest, AControllerWithoutALayoutReadsItsFirst32ButtonsAndNoMore) {
  const Device stick = Attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, 9, 0);
  const Device wide = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 40, 2);
  for (int n = 1; n <= 9; ++n) BindButton(ControllerButton(n), 30 + n);
  Buttons();
  struct Case {
    const char* Name;
    const Device& Pad;
    int Button;  // the device's own, from 0
    const char* Buttons;
    const char* Keys;
  };
  const Case cases[] = {
      {"1st", stick, 0, "32", "31"}, {"2nd", stick, 1, "33", "32"}, {"3rd", stick, 2, "34", "33"},
      {"4th", stick, 3, "35", "34"}, {"5th", stick, 4, "36", "35"}, {"6th", stick, 5, "37", "36"},
      {"7th", stick, 6, "38", "37"}, {"8th", stick, 7, "39", "38"}, {"9th", stick, 8, "40", "39"},
      {"32nd", wide, 31, "63", ""},  {"33rd", wide, 32, "", ""},    {"40th", wide, 39, "", ""},
  };
  for (const Case& c : cases) {
    Set(c.Pad, c.Button, true);
    EXPECT_EQ(c.Buttons, Buttons()) << c.Name;
    EXPECT_EQ(c.Keys, Keys()) << c.Name;
    Set(c.Pad, c.Button, false);
    EXPECT_EQ("", Buttons()) << c.Name << ": released";
  }
  // Its axes are not read.
  SDL_JoystickSetVirtualAxis(wide.Joystick, 0, 32767);
  SDL_JoystickSetVirtualAxis(wide.Joystick, 1, -32768);
  EXPECT_EQ("", Buttons());
}

// Frame by frame, a pad plugged in and pulled out during a play:
//   frame   1 plug  2 press  3 held  4 pull  5  6 plug  7 press  8 press+release+pull  9
//   key 31  -       down     down    -       -  -       down     down                  -
TEST_F(SdlPadsTest, PluggingAndPullingDuringAPlayReleasesWhatThePadHeld) {
  BindButton(PadSouth, 31);
  Device pad = AttachGamePad();
  EXPECT_EQ("", Keys());
  Set(pad, PadSouth, true);
  EXPECT_EQ("31", Keys());
  EXPECT_EQ("31", Keys());
  Detach(pad);
  EXPECT_EQ("", Keys()) << "pulled out while held";
  EXPECT_EQ("", Keys());
  pad = AttachGamePad();
  EXPECT_EQ("", Keys());
  Set(pad, PadSouth, true);
  EXPECT_EQ("31", Keys());
  Set(pad, PadSouth, false);
  Report();
  Set(pad, PadSouth, true);
  Report();
  Detach(pad);
  EXPECT_EQ("31", Keys()) << "pressed again and pulled out inside one frame";
  EXPECT_EQ("", Keys());
  EXPECT_EQ("0", Buttons()) << "pressed since the buttons were last read";
  EXPECT_EQ("", Buttons());
  EXPECT_TRUE(SdlPads().Pads.empty());
}

TEST_F(SdlPadsTest, TwoPadsAtOnceEachCount) {
  BindButton(PadSouth, 31);
  BindButton(PadEast, 32);
  Device first = AttachGamePad();
  Device second = AttachGamePad();
  Keys();
  Set(first, PadSouth, true);
  Set(second, PadEast, true);
  EXPECT_EQ("31 32", Keys());
  Set(second, PadSouth, true);
  Set(first, PadSouth, false);
  EXPECT_EQ("31 32", Keys()) << "still held on the second pad";
  Detach(second);
  EXPECT_EQ("", Keys());
  Set(first, PadEast, true);
  EXPECT_EQ("32", Keys());
  Detach(first);
  EXPECT_EQ("", Keys());
}

// A controller with 255 buttons pressing and releasing every one of them, and a hundred thousand
// stray events: a frame takes only its share of them, and the rest wait for later frames.
TEST_F(SdlPadsTest, AFloodOfEventsIsHandledAFramesShareAtATime) {
  BindButton(ControllerButton(1), 31);
  const Device flood = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 255, 0);
  Keys();
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 255; ++b) Set(flood, b, round % 2 == 0);
    Report();
  }
  for (int i = 0; i < 100000; ++i) {
    SDL_Event e;
    SDL_zero(e);
    const SDL_JoystickID stranger = flood.Id + 1000 + i;  // no device's
    switch (i % 6) {
      case 0: e.type = SDL_JOYBUTTONDOWN; e.jbutton.which = stranger; e.jbutton.button = 0; break;
      case 1: e.type = SDL_JOYBUTTONDOWN; e.jbutton.which = flood.Id; e.jbutton.button = 200; break;
      case 2: e.type = SDL_CONTROLLERBUTTONDOWN; e.cbutton.which = flood.Id; e.cbutton.button = 3; break;
      case 3:
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = flood.Id;
        e.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERLEFT;
        e.caxis.value = 32767;
        break;
      case 4: e.type = SDL_CONTROLLERDEVICEADDED; e.cdevice.which = 5000 + i; break;
      default: e.type = SDL_JOYDEVICEREMOVED; e.jdevice.which = stranger; break;
    }
    SDL_PushEvent(&e);
  }
  ASSERT_TRUE(EventsWaiting());
  Keys();
  EXPECT_TRUE(EventsWaiting()) << "one frame handled every event";
  int frames = 1;
  while (EventsWaiting() && frames < 100) {
    Keys();
    ++frames;
  }
  EXPECT_FALSE(EventsWaiting());
  EXPECT_GT(frames, 4);
  // Every button pressed and released an even number of times: none is down; the controller reads.
  EXPECT_EQ("", Keys());
  Buttons();  // the presses of the flood
  EXPECT_EQ("", Buttons());
  Set(flood, 0, true);
  EXPECT_EQ("31", Keys());
  Set(flood, 0, false);
  EXPECT_EQ("", Keys());
}

// A full event queue drops what comes next, a button's release or a pad's pulling out among it:
// once the queue is worked through, no key stays down all the same.
TEST_F(SdlPadsTest, EventsLostToAFullQueueLeaveNoKeyDown) {
  struct Case {
    const char* Name;
    bool PullOut;
  };
  const Case cases[] = {{"released", false}, {"pulled out", true}};
  BindButton(PadNorth, 31);
  BindButton(ControllerButton(2), 32);
  for (const Case& c : cases) {
    Device pad = AttachGamePad();
    Device stick = Attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, 9, 0);
    Keys();
    Set(pad, PadNorth, true);
    Set(stick, 1, true);
    EXPECT_EQ("31 32", Keys()) << c.Name;
    SDL_Event stray;
    SDL_zero(stray);
    stray.type = SDL_USEREVENT;
    while (SDL_PushEvent(&stray) == 1) {
    }
    if (c.PullOut) {
      Detach(pad);
      Detach(stick);
    } else {
      Set(pad, PadNorth, false);
      Set(stick, 1, false);
      Report();
    }
    for (int frame = 0; frame < 100 && EventsWaiting(); ++frame) Keys();
    ASSERT_FALSE(EventsWaiting());
    EXPECT_EQ("", Keys()) << c.Name;
    EXPECT_EQ("3 33", Buttons()) << c.Name << ": pressed since the buttons were last read";
    EXPECT_EQ("", Buttons()) << c.Name;
    if (!c.PullOut) {
      Detach(pad);
      Detach(stick);
    }
    Keys();
    EXPECT_TRUE(SdlPads().Pads.empty()) << c.Name;
  }
}

// With no sound device a song lasts its own length on the game's clock: started part way in, it
// lasts what is left of it.
TEST_F(SdlPadsTest, ASongStartedPartWayInLastsWhatIsLeftOfIt) {
  ASSERT_TRUE(SdlSound().SoundClockedByGame) << "the dummy audio driver";
  const int sound = LoadSoundFile(KORUNDEL_FIXTURES "/three-seconds.mp3", 3, -1);
  ASSERT_GT(sound, 0);
  Mix_Music* music = ReadySlot(HandleKind::Sound, sound, SdlSound().Sounds)->Music;
  const int length = static_cast<int>(Mix_MusicDuration(music) * 1000);
  ASSERT_NEAR(3000, length, 100);
  struct Case {
    const char* Name;
    int FromMs;
    int LaterMs;  // on the game's clock
    int Playing;
  };
  const Case cases[] = {
      {"from the start, 2.5 s on", 0, 2500, 1},
      {"from before the start: from the start", -400, 2500, 1},
      {"from 1 s, just started", 1000, 0, 1},
      {"from 1 s, 1.5 s on", 1000, 1500, 1},
      {"from 1 s, 2.5 s on", 1000, 2500, 0},
      {"from 2.9 s, 0.5 s on", 2900, 500, 0},
      {"from its end", length, 0, 0},
      {"from past its end", length + 5000, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(0, StartSoundFrom(sound, c.FromMs)) << c.Name;
    LetTheClockRun(c.LaterMs);
    EXPECT_EQ(c.Playing, SoundIsPlaying(sound)) << c.Name;
    StopSound(sound);
  }
}

TEST_F(SdlPadsTest, ASongStartedPartWayInPlaysFromThere) {
  const int sound = LoadSoundFile(KORUNDEL_FIXTURES "/three-seconds.mp3", 3, -1);
  ASSERT_GT(sound, 0);
  Mix_Music* music = ReadySlot(HandleKind::Sound, sound, SdlSound().Sounds)->Music;
  ASSERT_EQ(0, StartSoundFrom(sound, 1000));
  Mix_PauseMusic();  // where it is stays put
  EXPECT_GE(Mix_GetMusicPosition(music), 0.999);
  EXPECT_LT(Mix_GetMusicPosition(music), 1.5);
  Mix_ResumeMusic();
  EXPECT_EQ(1, Mix_PlayingMusic());
  // Started from past its end, nothing plays, and the song before it stops as at any start.
  const int other = LoadSoundFile(KORUNDEL_FIXTURES "/tone.mp3", 3, -1);
  ASSERT_EQ(0, StartSound(other, 1, 1));
  ASSERT_EQ(0, StartSoundFrom(sound, 60000));
  EXPECT_EQ(0, SoundIsPlaying(other));
  EXPECT_EQ(0, SoundIsPlaying(sound));
  EXPECT_EQ(0, Mix_PlayingMusic());
  EXPECT_EQ(-1, StartSoundFrom(0, 1000));
  EXPECT_EQ(-1, StartSoundFrom(other + 1, 1000));
}

}  // namespace
