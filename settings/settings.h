// The player's settings: what they are, where their file lives, and reading and writing it.
// The file is INI (sections of key = value lines); screens and the platform read plain values
// from Settings, never the file.
#pragma once
#include <string>
#include <vector>

#include "settings/control_settings.h"
#include "settings/ini_text.h"
#include "settings/play_options.h"

enum class ScalingStyle { Smooth, Sharp };

// [window]: the window as it was last left.
struct WindowSettings {
  int Width = 640;          // the window's size when neither maximised nor fullscreen
  int Height = 480;
  bool Maximised = false;
  bool Fullscreen = false;  // borderless desktop fullscreen
  ScalingStyle Scaling = ScalingStyle::Smooth;
};

// One key = value line of the file, under its section.
using SettingsEntry = IniEntry;

struct Settings {
  WindowSettings Window;
  // Every entry of the file as read, in the file's order; WriteSettings keeps the ones it doesn't
  // know (other sections, other keys) and writes the known ones with the values above.
  std::vector<SettingsEntry> Entries;
  ControlSettings Controls;  // [controls] lane1 to lane9, and [sound] offset
  PlayOptions Play;          // [play]
};

// The game's settings, read at start-up.
extern Settings PlayerSettings;

// Window sizes the file may hold; values outside are clamped to these (the platform then clamps
// them to the desktop).
constexpr int MinWindowWidth = 320;
constexpr int MinWindowHeight = 240;
constexpr int MaxWindowSize = 16384;

// $XDG_CONFIG_HOME/korundel/settings.ini, or ~/.config/korundel/settings.ini where the variable
// is unset, empty or not an absolute path; "" when there is no home folder either.
std::string SettingsPath();

// Reads the file at path into settings. No file: the defaults, silently, true. A file that can't
// be read or parsed (not a regular file, unreadable, too large, not text, not INI): the
// defaults, one line on standard error, false. Never blocks on a FIFO or a device.
bool ReadSettings(const std::string& path, Settings& settings);

// Writes settings to path whole: a new file in the same folder (made, with its parents, where
// missing), renamed over the old one, so a crash or a full disk never leaves half a file. False,
// with why in error, where that fails; the old file is then as it was. Something other than a
// regular file at path (a folder, a FIFO, a device, or a link to one) is never replaced.
bool WriteSettings(const std::string& path, const Settings& settings, std::string& error);

// WriteSettings for a path whose file ReadSettings could not use: that file (the one a link at
// path leads to, so that the link stays) is first renamed NAME.damaged-YYYYMMDD-HHMMSS beside
// it, never over another file, and its new path put in aside ("" where nothing stood there); the
// settings are then written in its place. Setting it aside is said in one line on standard
// error. Where it can't be set aside nothing is written: false, with why in error; aside is set
// also where the writing then fails.
bool SetAsideAndWriteSettings(const std::string& path, const Settings& settings, std::string& aside,
                              std::string& error);

// The game's own use of the above, in the file SettingsPath gives at start-up.
// Reads the player's settings file into PlayerSettings.
void LoadPlayerSettings();
// Writes PlayerSettings to the player's settings file; a file that LoadPlayerSettings could not use
// is set aside the first time (SetAsideAndWriteSettings). Where the writing fails the game runs on
// with what it has, and says why on standard error the first time only. False where it failed.
bool SavePlayerSettings();
// Where this run set aside the settings file it could not use: its path, "" where it didn't.
const std::string& SettingsSetAside();
