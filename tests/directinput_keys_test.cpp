// Tests for the SDL scancode to DirectInput key code table.
// Needs GoogleTest and SDL2's SDL_scancode.h.
#include "platform/sdl/directinput_keys.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <vector>

namespace {

// One scancode and the code expected for it. Scancode is a plain int rather than SDL_Scancode so
// that values outside the enum, such as -1 and INT_MAX, can be listed too.
struct Case {
  const char* Name;
  int Scancode;
  int Dik;
};

// Checks each case with EXPECT rather than ASSERT, so one run reports every wrong entry; Name
// tells which one, since a failure in here carries the same source line for all of them.
void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(DirectInputKeyFromScancode(c.Scancode), c.Dik) << c.Name;
  }
}

// The expected codes are written as bare decimal numbers instead of being taken from the table's
// own header, so a wrong entry there can't agree with itself. The same keys appear in hexadecimal
// further down: Enter is 28 here and 0x1C among the twin keys.
TEST(DirectInputKeys, KeysTheGameBindsByDefault) {
  ExpectAll({
      {"Escape", SDL_SCANCODE_ESCAPE, 1},
      {"Enter", SDL_SCANCODE_RETURN, 28},
      {"S", SDL_SCANCODE_S, 31},
      {"D", SDL_SCANCODE_D, 32},
      {"F", SDL_SCANCODE_F, 33},
      {"G", SDL_SCANCODE_G, 34},
      {"H", SDL_SCANCODE_H, 35},
      {"J", SDL_SCANCODE_J, 36},
      {"K", SDL_SCANCODE_K, 37},
      {"L", SDL_SCANCODE_L, 38},
      {"Space", SDL_SCANCODE_SPACE, 57},
      {"Up", SDL_SCANCODE_UP, 200},
      {"Left", SDL_SCANCODE_LEFT, 203},
      {"Right", SDL_SCANCODE_RIGHT, 205},
      {"Down", SDL_SCANCODE_DOWN, 208},
  });
}

// A JIS keyboard arrives under US position names; DirectInput reports the JIS labels.
TEST(DirectInputKeys, JapaneseKeysGetWhatDirectInputReportsOnAJisKeyboard) {
  // Each label gives the JIS key first and the US name SDL uses for that position in brackets. The
  // two bracket keys show the shift: the key SDL calls right bracket is labelled [ on a JIS
  // keyboard and so must give 0x1A, while the US backslash position is ] and gives 0x1B. A table
  // built from the US names would be one key off here.
  ExpectAll({
      {"^ (US =)", SDL_SCANCODE_EQUALS, 0x90},         // DIK_CIRCUMFLEX
      {"@ (US [)", SDL_SCANCODE_LEFTBRACKET, 0x91},    // DIK_AT
      {"[ (US ])", SDL_SCANCODE_RIGHTBRACKET, 0x1A},   // DIK_LBRACKET
      {"] (US \\)", SDL_SCANCODE_BACKSLASH, 0x1B},     // DIK_RBRACKET
      {": (US ')", SDL_SCANCODE_APOSTROPHE, 0x92},     // DIK_COLON
      {"; (US ;)", SDL_SCANCODE_SEMICOLON, 0x27},      // DIK_SEMICOLON
      {"Hankaku/Zenkaku (US `)", SDL_SCANCODE_GRAVE, 0x94},  // DIK_KANJI
      {"ro", SDL_SCANCODE_INTERNATIONAL1, 0x2B},       // DIK_BACKSLASH
      {"Katakana/Hiragana", SDL_SCANCODE_INTERNATIONAL2, 0x70},  // DIK_KANA
      {"Yen", SDL_SCANCODE_INTERNATIONAL3, 0x7D},      // DIK_YEN
      {"Henkan", SDL_SCANCODE_INTERNATIONAL4, 0x79},   // DIK_CONVERT
      {"Muhenkan", SDL_SCANCODE_INTERNATIONAL5, 0x7B}, // DIK_NOCONVERT
  });
}

// Keys that exist twice (main block and keypad, left and right) must stay apart.
TEST(DirectInputKeys, TwinKeysGetTheirOwnCodes) {
  // Several twins differ only in bit 0x80: Enter is 0x1C and keypad Enter 0x1C + 0x80 = 0x9C, and
  // likewise for Ctrl, Alt, the slash keys, and Home against keypad 7. Dropping that bit would
  // merge them. The digits and the Windows keys follow no such rule, so each pair is spelled out.
  ExpectAll({
      {"main Enter", SDL_SCANCODE_RETURN, 0x1C},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, 0x9C},
      {"main 1", SDL_SCANCODE_1, 0x02},
      {"keypad 1", SDL_SCANCODE_KP_1, 0x4F},
      {"main 0", SDL_SCANCODE_0, 0x0B},
      {"keypad 0", SDL_SCANCODE_KP_0, 0x52},
      {"main minus", SDL_SCANCODE_MINUS, 0x0C},
      {"keypad minus", SDL_SCANCODE_KP_MINUS, 0x4A},
      {"main slash", SDL_SCANCODE_SLASH, 0x35},
      {"keypad divide", SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {"main period", SDL_SCANCODE_PERIOD, 0x34},
      {"keypad decimal", SDL_SCANCODE_KP_PERIOD, 0x53},
      {"keypad equals", SDL_SCANCODE_KP_EQUALS, 0x8D},
      {"keypad comma", SDL_SCANCODE_KP_COMMA, 0xB3},
      {"Left Ctrl", SDL_SCANCODE_LCTRL, 0x1D},
      {"Right Ctrl", SDL_SCANCODE_RCTRL, 0x9D},
      {"Left Alt", SDL_SCANCODE_LALT, 0x38},
      {"Right Alt", SDL_SCANCODE_RALT, 0xB8},
      {"Left Windows", SDL_SCANCODE_LGUI, 0xDB},
      {"Right Windows", SDL_SCANCODE_RGUI, 0xDC},
      {"Home", SDL_SCANCODE_HOME, 0xC7},
      {"keypad 7 (Home)", SDL_SCANCODE_KP_7, 0x47},
  });
}

// DirectInput numbers whole rows in order; a typo in one entry breaks the run.
TEST(DirectInputKeys, KeyboardRowsAreNumberedConsecutively) {
  // Scancodes stand in the order DirectInput counts them, which need not be SDL's numeric order.
  // The keypad is cut into three rows because other keys sit between them: 7 to 9 take 0x47 to
  // 0x49, minus takes 0x4A, and 4 starts at 0x4B. F11 starts a new row for the same reason, as F10
  // ends at 0x44 and F11 is 0x57.
  const struct {
    const char* Name;
    std::vector<int> Scancodes;
    int FirstDik;
  } rows[] = {
      {"digits",
       {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
        SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0},
       0x02},
      {"QWERTY row",
       {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T,
        SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P},
       0x10},
      {"ASDF row",
       {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G,
        SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L},
       0x1E},
      {"ZXCV row",
       {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B,
        SDL_SCANCODE_N, SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD,
        SDL_SCANCODE_SLASH},
       0x2C},
      {"F1-F10",
       {SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F5,
        SDL_SCANCODE_F6, SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9, SDL_SCANCODE_F10},
       0x3B},
      {"F11-F12", {SDL_SCANCODE_F11, SDL_SCANCODE_F12}, 0x57},
      {"F13-F15", {SDL_SCANCODE_F13, SDL_SCANCODE_F14, SDL_SCANCODE_F15}, 0x64},
      {"keypad 7-9", {SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9}, 0x47},
      {"keypad 4-6", {SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6}, 0x4B},
      {"keypad 1-3 0 .",
       {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0,
        SDL_SCANCODE_KP_PERIOD},
       0x4F},
  };
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.Scancodes.size(); ++i) {
      // The key at position i must have the row's first code plus i. For the digits, 0 is last at
      // i = 9, so it must give 0x02 + 9 = 0x0B, the value the twin keys test also expects.
      EXPECT_EQ(DirectInputKeyFromScancode(row.Scancodes[i]), row.FirstDik + static_cast<int>(i))
          << row.Name << ", key " << i;
    }
  }
}

// Every key of a Japanese 109-key keyboard (and the usual extras) can be bound.
TEST(DirectInputKeys, EveryKeyOfAJapaneseKeyboardHasACode) {
  std::vector<int> keys;
  // SDL numbers these scancodes without a gap, from A to the keypad's decimal key, so a plain loop
  // covers letters, digits, punctuation, F1 to F12, the cursor block and the keypad.
  for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_KP_PERIOD; ++s) keys.push_back(s);
  // Past the keypad's decimal key, scancodes with a code are mixed with others that must give 0,
  // such as F16, so these are named one by one.
  for (int s : {SDL_SCANCODE_APPLICATION, SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT,
                SDL_SCANCODE_LALT, SDL_SCANCODE_LGUI, SDL_SCANCODE_RCTRL, SDL_SCANCODE_RSHIFT,
                SDL_SCANCODE_RALT, SDL_SCANCODE_RGUI, SDL_SCANCODE_INTERNATIONAL1,
                SDL_SCANCODE_INTERNATIONAL2, SDL_SCANCODE_INTERNATIONAL3,
                SDL_SCANCODE_INTERNATIONAL4, SDL_SCANCODE_INTERNATIONAL5, SDL_SCANCODE_LANG1,
                SDL_SCANCODE_LANG2, SDL_SCANCODE_NONUSBACKSLASH, SDL_SCANCODE_F13,
                SDL_SCANCODE_F14, SDL_SCANCODE_F15, SDL_SCANCODE_KP_EQUALS,
                SDL_SCANCODE_KP_COMMA, SDL_SCANCODE_MUTE, SDL_SCANCODE_VOLUMEUP,
                SDL_SCANCODE_VOLUMEDOWN, SDL_SCANCODE_AUDIOPLAY, SDL_SCANCODE_AUDIOSTOP,
                SDL_SCANCODE_AUDIONEXT, SDL_SCANCODE_AUDIOPREV, SDL_SCANCODE_MAIL,
                SDL_SCANCODE_CALCULATOR, SDL_SCANCODE_COMPUTER, SDL_SCANCODE_AC_HOME,
                SDL_SCANCODE_AC_SEARCH, SDL_SCANCODE_POWER, SDL_SCANCODE_SLEEP}) {
    keys.push_back(s);
  }
  for (int s : keys) {
    // Zero is the answer for a key without a code, so a key that gives it could not be told from
    // no key at all.
    EXPECT_NE(DirectInputKeyFromScancode(s), 0) << "scancode " << s;
  }
}

// The table's edges are probed from both sides: -1 and SDL_NUM_SCANCODES lie just outside,
// SDL_NUM_SCANCODES - 1 just inside. INT_MIN and INT_MAX catch a bounds check that does arithmetic
// on the value first. The rest are valid indexes whose entry must be 0, either because SDL assigns
// no key there or because the key has no code.
TEST(DirectInputKeys, ValuesOutsideTheTableAndKeysWithoutACodeGiveZero) {
  ExpectAll({
      {"unknown", SDL_SCANCODE_UNKNOWN, 0},
      {"-1", -1, 0},
      {"INT_MIN", INT_MIN, 0},
      {"SDL_NUM_SCANCODES", SDL_NUM_SCANCODES, 0},
      {"SDL_NUM_SCANCODES + 1", SDL_NUM_SCANCODES + 1, 0},
      {"INT_MAX", INT_MAX, 0},
      {"unassigned 1", 1, 0},
      {"unassigned 3", 3, 0},
      {"unassigned 400", 400, 0},
      {"last valid index", SDL_NUM_SCANCODES - 1, 0},
      {"F16", SDL_SCANCODE_F16, 0},
      {"F24", SDL_SCANCODE_F24, 0},
      {"LANG3", SDL_SCANCODE_LANG3, 0},
      {"LANG4", SDL_SCANCODE_LANG4, 0},
      {"Undo", SDL_SCANCODE_UNDO, 0},
      {"Eject", SDL_SCANCODE_EJECT, 0},
      {"Brightness up", SDL_SCANCODE_BRIGHTNESSUP, 0},
      {"keypad 00", SDL_SCANCODE_KP_00, 0},
  });
}

// Two SDL names for one physical key may share its code; nothing else may, or the game
// could not tell two bound keys apart.
TEST(DirectInputKeys, OnlyTwoNamesForTheSameKeyShareACode) {
  // Each inner set is the full group of scancodes behind one code. A third scancode joining a pair
  // makes a different set and fails the test.
  const std::set<std::set<int>> allowed = {
      {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH},
      {SDL_SCANCODE_GRAVE, SDL_SCANCODE_LANG5},
      {SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_SYSREQ},
      {SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIOMUTE},
      {SDL_SCANCODE_AC_HOME, SDL_SCANCODE_WWW},
      {SDL_SCANCODE_AC_STOP, SDL_SCANCODE_STOP},
      // DirectInput itself gives JIS ^ and previous track the same code.
      {SDL_SCANCODE_EQUALS, SDL_SCANCODE_AUDIOPREV},
  };
  std::map<int, std::set<int>> by_code;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const int dik = DirectInputKeyFromScancode(s);
    // DirectInput's keyboard state is an array of 256 bytes indexed by these codes, so anything
    // outside 0 to 255 would index past it.
    ASSERT_GE(dik, 0) << s;
    ASSERT_LE(dik, 255) << s;
    // Many scancodes have no code; counting 0 as one would gather them all into a single large
    // group.
    if (dik != 0) by_code[dik].insert(s);
  }
  std::set<std::set<int>> shared;
  for (const auto& [dik, scancodes] : by_code) {
    if (scancodes.size() > 1) shared.insert(scancodes);
  }
  // Equality works both ways: an unexpected shared code fails, and so does a listed pair that no
  // longer shares one.
  EXPECT_EQ(shared, allowed);
}

}  // namespace
