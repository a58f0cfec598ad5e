// The player's [library] songs for the chart tool: the settings file read through settings/.
#include "tools/song_list_rule.h"

#include "settings/settings.h"

SongListRule PlayerSongListRule() {
  Settings settings;
  ReadSettings(SettingsPath(), settings);
  return LibrarySongRule(settings);
}
