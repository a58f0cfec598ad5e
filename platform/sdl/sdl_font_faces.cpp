// Font faces on the SDL platform: each face's file found by name through fontconfig and kept, the
// game's own font file registered for the process (a regular file only, found whatever the letter
// case of its name). Needs fontconfig.
#include "platform/sdl/sdl_font_faces.h"

#include <fontconfig/fontconfig.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>

#include "platform/platform.h"
#include "platform/regular_file.h"
#include "platform/sdl/sdl_lasting.h"

namespace {

constexpr char JapaneseSans[] = "\x01ja";  // key of the Japanese fallback in FaceFiles

// The faces looked up so far, and the game's own registered file: the main thread's and the loader
// threads', under FontconfigMutex.
struct FaceState {
  std::mutex FontconfigMutex;
  std::unordered_map<std::string, std::string> FaceFiles;  // the file each face name resolved to
  std::string AppFontFile;
  std::string AppFontPath;  // as AddPrivateFontFile was given it
};

FaceState& State() { return LastingState<FaceState>(); }

std::string FileOfMatch(FcPattern* pattern) {
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = (char*)path;
  if (match) FcPatternDestroy(match);
  return file;
}

// fontconfig's best sans-serif face for Japanese text, asked anew.
std::string JapaneseSansFile() {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)"sans-serif");
  FcPatternAddString(pattern, FC_LANG, (const FcChar8*)"ja");
  std::string file = FileOfMatch(pattern);
  FcPatternDestroy(pattern);
  return file;
}

// The absolute path of a file, "" where it has none (fontconfig keeps a path as it is given).
std::string AbsolutePath(const std::string& file) {
  char* absolute = realpath(file.c_str(), nullptr);
  if (!absolute) return "";
  std::string path = absolute;
  free(absolute);
  return path;
}

}  // namespace

void InitFontFaces() { FcInit(); }

std::string ResolveFace(const std::string& face) {
  FaceState& s = State();
  std::lock_guard lock(s.FontconfigMutex);
  auto known = s.FaceFiles.find(face);
  if (known != s.FaceFiles.end()) return known->second;
  std::string file;
  if (!face.empty() && face != JapaneseSans) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)face.c_str());
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* family = nullptr;
    for (int i = 0; match && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
      if (FcStrCmpIgnoreCase(family, (const FcChar8*)face.c_str()) != 0) continue;
      FcChar8* path = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = (char*)path;
      break;
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (file.empty()) file = s.AppFontFile;
  }
  if (file.empty()) file = JapaneseSansFile();
  s.FaceFiles[face] = file;
  return file;
}

std::string JapaneseFaceFile() { return ResolveFace(JapaneseSans); }

std::string RegisteredFontFile() {
  FaceState& s = State();
  std::lock_guard lock(s.FontconfigMutex);
  return s.AppFontFile;
}

int AddPrivateFontFile(const char* path) {
  if (!path) return 0;
  // FreeType would wait for good on a FIFO in the font's place: only regular files are fonts.
  // The file registered is the one found, also when its name differs from path in letter case.
  const std::string found = FindFile(path);
  const int fd = OpenRegularFile(found.c_str());
  if (fd < 0) return 0;
  close(fd);
  const std::string file = AbsolutePath(found);
  if (file.empty()) return 0;
  FaceState& s = State();
  std::lock_guard lock(s.FontconfigMutex);
  FcFontSet* faces = FcFontSetCreate();
  FcFreeTypeQueryAll((const FcChar8*)file.c_str(), -1, nullptr, nullptr, faces);
  const int count = faces->nfont;
  FcFontSetDestroy(faces);
  if (count <= 0 || !FcConfigAppFontAddFile(nullptr, (const FcChar8*)file.c_str())) return 0;
  s.AppFontFile = file;
  s.AppFontPath = path;
  s.FaceFiles.clear();
  return count;
}

int RemoveFontFile(const char* path) {
  if (!path) return 0;
  FaceState& s = State();
  std::lock_guard lock(s.FontconfigMutex);
  if (s.AppFontFile.empty() ||
      (path != s.AppFontPath && AbsolutePath(FindFile(path)) != s.AppFontFile))
    return 0;
  FcConfigAppFontClear(nullptr);
  s.AppFontFile.clear();
  s.AppFontPath.clear();
  s.FaceFiles.clear();
  return 1;
}
