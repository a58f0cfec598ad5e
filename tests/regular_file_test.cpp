// Finding and opening the files the game names, in a temporary game folder: a file whose name
// differs in letter case only stands in for a missing one, for charts and MP3s, pictures and the
// font alike, and only regular files are ever opened.
#include "platform/regular_file.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_font_faces.h"
#include "tests/temp_game_folder.h"

namespace fs = std::filesystem;

namespace {

void Make(const std::vector<std::string>& entries) {
  std::string failed;
  ASSERT_TRUE(TempGameFolder::Make(entries, &failed)) << failed;
}

// The contents of the file OpenRegularFile opens for path, or "-1" when it opens none.
std::string Opened(const std::string& path) {
  const int fd = OpenRegularFile(path.c_str());
  if (fd < 0) return "-1";
  char buffer[256];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  return std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0);
}

struct LookupCase {
  const char* Name;
  std::vector<std::string> Entries;
  const char* Wanted;
  const char* Found;  // what FindFile gives
};

TEST(FindFile, NamesDifferingInLetterCaseOnly) {
  const LookupCase cases[] = {
      {"a variant stands in", {"music/Song.MP3"}, "music/Song.mp3", "music/Song.MP3"},
      {"the exact name wins", {"music/Song.mp3", "music/song.mp3"}, "music/song.mp3",
       "music/song.mp3"},
      {"first variant in byte order", {"music/song.MP3", "music/Song.mp3", "music/SONG.mp3"},
       "music/song.mp3", "music/SONG.mp3"},
      {"no name matches", {"music/song.mp4", "music/songs.mp3", "music/son.mp3"},
       "music/song.mp3", "music/song.mp3"},
      {"a file without a folder", {"WLCMARU20044U.TTF"}, "wlcmaru20044u.ttf",
       "WLCMARU20044U.TTF"},
      {"a folder that exists is taken as spelled", {"Music/song.mp3", "music/"}, "music/song.mp3",
       "music/song.mp3"},
      {"a pack folder in another case", {"music/Pack1/Song.MP3"}, "music/pack1/song.mp3",
       "music/Pack1/Song.MP3"},
      {"every folder of the path", {"MUSIC/Pack1/song.mp3"}, "music/PACK1/song.mp3",
       "MUSIC/Pack1/song.mp3"},
      {"a file is no folder variant", {"MUSIC", "Music/song.mp3"}, "music/song.mp3",
       "Music/song.mp3"},
      {"only the first folder variant in byte order is looked in",
       {"music/PACK/a.mp3", "music/Pack/b.mp3"}, "music/pack/b.mp3", "music/pack/b.mp3"},
      {"a folder that doesn't exist", {}, "nowhere/song.mp3", "nowhere/song.mp3"},
      {"a name ending in a slash", {"img/"}, "img/", "img/"},
      {"only ASCII letters fold", {"txt/CAFÉ.txt", "txt/CAFé.TXT"}, "txt/café.txt",
       "txt/CAFé.TXT"},
      {"UTF-8 before a letter", {"txt/あSong.TXT"}, "txt/あsong.txt", "txt/あSong.TXT"},
      // Code page 932: ア is 83 41 and ヂ is 83 61, whose second bytes read as "A" and "a".
      {"a code page 932 character is no letter", {"txt/\x83\x61.txt"}, "txt/\x83\x41.txt",
       "txt/\x83\x41.txt"},
      {"a letter after a code page 932 character", {"txt/\x83\x41X.TXT"}, "txt/\x83\x41x.txt",
       "txt/\x83\x41X.TXT"},
      // Laid out as UTF-8 though it encodes a surrogate: read as UTF-8, so the letter after it folds.
      {"a UTF-8 layout of a surrogate before a letter", {"txt/\xED\xA0\x81" "A.txt"},
       "txt/\xED\xA0\x81" "a.txt", "txt/\xED\xA0\x81" "A.txt"},
      {"FIFOs and folders are passed over",
       {"|music/SONG.mp3", "music/Song.mp3/", "music/song.MP3"}, "music/song.mp3",
       "music/song.MP3"},
      {"the exact name wins though it is a folder", {"music/song.mp3/", "music/SONG.mp3"},
       "music/song.mp3", "music/song.mp3"},
      {"a link to a file matches", {"music/a.mp3", "music/LINK.mp3 -> a.mp3"}, "music/link.mp3",
       "music/LINK.mp3"},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempGameFolder folder;
    Make(c.Entries);
    EXPECT_EQ(c.Found, FindFile(c.Wanted));
  }
  TempGameFolder folder;
  Make({"music/Song.mp3"});
  const std::string absolute = folder.path().string() + "/Music/Song.mp3";
  EXPECT_EQ(absolute, FindFile(absolute)) << "the folders of an absolute path are taken as spelled";
}

TEST(OpenRegularFile, OpensTheFileFindFileGivesAndOnlyRegularFiles) {
  TempGameFolder folder;
  Make({"txt/Song.TXT", "txt/a.txt", "txt/A.txt", "|txt/fifo.txt", "|txt/Other.txt",
        "txt/folder.txt/", "txt/Broken.txt -> /nonexistent"});
  EXPECT_EQ("txt/Song.TXT", Opened("txt/Song.txt"));
  EXPECT_EQ("txt/a.txt", Opened("txt/a.txt")) << "the exact name wins";
  EXPECT_EQ("-1", Opened("txt/fifo.txt")) << "a FIFO of the exact name is refused at once";
  EXPECT_EQ("-1", Opened("txt/other.txt")) << "a FIFO variant is passed over";
  EXPECT_EQ("-1", Opened("txt/folder.txt"));
  EXPECT_EQ("-1", Opened("txt/broken.txt")) << "a link to nothing is no file";
  EXPECT_EQ("-1", Opened("txt/missing.txt"));
  EXPECT_EQ("-1", Opened("nowhere/song.txt"));
}

// The SDL platform's loaders on the names the game builds, with the files named otherwise in
// letter case: the MP3 loads, the picture draws and the font file is registered as found.
TEST(SdlLoadersFindFiles, SoundPictureAndFontNamedInAnotherCase) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  TempGameFolder folder;
  fs::create_directories("music");
  fs::create_directories("img/big");
  fs::copy_file(KORUNDEL_FIXTURES "/tone.mp3", "music/Other.mp3");
  fs::copy_file("/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf", "WLCMARU20044U.TTF");
  ASSERT_EQ(0, PlatformInit());
  SetAsyncLoading(0);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 0, 0, 255));
  IMG_SavePNG(s, "img/big/Title2.PNG");
  SDL_FreeSurface(s);

  EXPECT_GT(LoadSoundFile("music/other.mp3", 3, -1), 0);
  EXPECT_EQ(0, DrawImage(0, 0, LoadImageFile("img/big/title2.png", 0), 1));
  EXPECT_GE(AddPrivateFontFile("wlcmaru20044u.ttf"), 1);
  EXPECT_EQ(fs::canonical("WLCMARU20044U.TTF").string(), RegisteredFontFile());
  RemoveFontFile("wlcmaru20044u.ttf");
  PlatformEnd();
}

}  // namespace
