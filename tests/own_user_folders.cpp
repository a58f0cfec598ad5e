// Linked into every test binary: before any test runs, the player's XDG folders (settings,
// records, cached practice sounds) point into the build tree, so no test touches the player's own.
// A test that needs other folders sets them itself.
#include <cstdlib>

namespace {

const bool FoldersSet = [] {
  setenv("XDG_CONFIG_HOME", KORUNDEL_TEST_FOLDERS "/no-player-settings", 1);
  setenv("XDG_DATA_HOME", KORUNDEL_TEST_FOLDERS "/no-player-data", 1);
  setenv("XDG_CACHE_HOME", KORUNDEL_TEST_FOLDERS "/no-player-cache", 1);
  return true;
}();

}  // namespace
