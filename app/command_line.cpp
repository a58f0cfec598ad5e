// The game's command line, parsed with CLI11.
#include "app/command_line.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/game_folders.h"
#include "settings/user_folders.h"

namespace {

constexpr char Usage[] = "Usage: korundel [GAME_FOLDER | --mine | --help | --version]\n";

// Returns the exit code for a folder that can't be played, so a caller can report and leave in one
// return.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "korundel: %s\n", why.c_str());
  return 1;
}

// Changes into folder, a folder the game can list; the exit code where it can't.
int EnterFolder(const std::string& folder) {
  struct stat info;
  // stat follows links, so a link to a folder is accepted.
  if (stat(folder.c_str(), &info) != 0) return Refuse(folder + ": " + std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return Refuse(folder + " is not a folder");
  // chdir needs only search permission: a folder of mode 0311 could be entered but its songs not
  // listed, so reading is tried first.
  DIR* dir = opendir(folder.c_str());
  if (!dir) return Refuse(folder + ": " + std::strerror(errno));
  closedir(dir);
  if (chdir(folder.c_str()) != 0) return Refuse(folder + ": " + std::strerror(errno));
  // Negative, because main takes 0 and above as an exit code.
  return -1;
}

int PlayMine() {
  const std::string folder = PlayerSongFolder();
  if (folder.empty()) return Refuse("no home folder for your song folder");
  std::string error;
  // With no demo folder found, txt and music are still made but the copied marker isn't, so a
  // later run can add the songs.
  if (!MakePlayerSongFolder(folder, DemoGameFolder(), error))
    return Refuse("can't make your song folder " + folder + ": " + error);
  return EnterFolder(folder);
}

}  // namespace

int TakeCommandLine(int argc, char** argv) {
  CLI::App app("Korundel: a keyboard rhythm game. Notes fall down nine lanes; hit each lane's key "
               "as its note crosses the judgement band.",
               "korundel");
  std::string folder;
  bool mine = false;
  CLI::Option* folderOption =
      app.add_option("GAME_FOLDER", folder, "play this game folder (default: the working folder)");
  app.add_flag("--mine", mine, "play your own song folder, $XDG_DATA_HOME/korundel (made with the demo songs on first use)")
      ->excludes(folderOption);
  app.set_version_flag("--version", std::string("korundel ") + KORUNDEL_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    // Success derives from ParseError, so it is caught first; otherwise --help would end with the
    // usage and 2.
    return app.exit(done);  // --help or --version, printed on standard output
  } catch (const CLI::ParseError&) {
    std::fputs(Usage, stderr);
    return 2;
  }
  if (mine) return PlayMine();
  // Counts the argument rather than testing folder for emptiness: an empty GAME_FOLDER is refused
  // by stat, not taken for the working folder.
  if (folderOption->count() > 0) return EnterFolder(folder);
  return -1;
}
