// Adding songs to a game folder with POSIX calls: everything written under hidden temporary
// names first, flushed, then renamed into place under a name claimed with O_EXCL, so that two
// adders (threads or processes) never take one name and nothing the player has is replaced.
#include "charting/song_adding.h"

#include <dirent.h>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "charting/bytes_as_text.h"
#include "charting/file_digest.h"
#include "charting/midi_import.h"
#include "charting/midi_render.h"
#include "charting/song_names.h"
#include "charting/song_tags.h"
#include "platform/file_writing.h"
#include "platform/regular_file.h"
#include "songs/song_sound.h"

namespace {

// The largest sound file taken: larger is no song.
constexpr long long MostSoundBytes = 1LL << 30;
constexpr long long MostMidiBytes = 16LL << 20;
// A MIDI file's sound is rendered up to an hour and a little tail.
constexpr double MostMidiSeconds = 3600;
// Walking folders: how deep, and how many entries are looked at in all.
constexpr int DeepestFolder = 64;
constexpr size_t MostEntriesWalked = 1000000;
// Names tried before giving up: NAME, NAME-2 ... NAME-9999.
constexpr int MostNumberedNames = 9999;

enum class Kind { None, Mp3, Ogg, Opus, Flac, Wav, Midi };

struct KindOfExtension {
  const char* Extension;
  Kind Of;
  const char* Name;  // as a player calls such a file
};
constexpr KindOfExtension Kinds[] = {
    {".mp3", Kind::Mp3, "an MP3"},   {".ogg", Kind::Ogg, "an Ogg"},     {".opus", Kind::Opus, "an Opus"},
    {".flac", Kind::Flac, "a FLAC"}, {".wav", Kind::Wav, "a WAV"},      {".mid", Kind::Midi, "a MIDI"},
    {".midi", Kind::Midi, "a MIDI"},
};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const KindOfExtension* KindOfName(const std::string& name) {
  const std::string lower = Lower(name);
  for (const KindOfExtension& kind : Kinds)
    if (EndsWith(lower, kind.Extension) && lower.size() > std::strlen(kind.Extension)) return &kind;
  return nullptr;
}

bool StartsWith(const std::string& bytes, const char* start) {
  return bytes.compare(0, std::strlen(start), start) == 0;
}

// Whether the file's first bytes are those of kind.
bool LooksLike(Kind kind, const std::string& head) {
  const auto byte = [&](size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0; };
  switch (kind) {
    case Kind::Mp3: return StartsWith(head, "ID3") || (byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0);
    case Kind::Ogg:
    case Kind::Opus: return StartsWith(head, "OggS");
    case Kind::Flac: return StartsWith(head, "fLaC") || StartsWith(head, "ID3");
    case Kind::Wav: return (StartsWith(head, "RIFF") || StartsWith(head, "RF64")) && head.compare(8, 4, "WAVE") == 0;
    case Kind::Midi: return StartsWith(head, "MThd") || StartsWith(head, "RIFF");
    case Kind::None: break;
  }
  return false;
}

// What the first bytes of a file that is no song say it is, for the line saying why.
std::string WhatItIs(const std::string& head) {
  static const std::pair<const char*, const char*> known[] = {
      {"\x89PNG", "a PNG picture"}, {"\xFF\xD8\xFF", "a JPEG picture"}, {"GIF8", "a GIF picture"},
      {"PK\x03\x04", "a ZIP archive"}, {"%PDF", "a PDF document"},    {"\x7F" "ELF", "a program"},
      {"MThd", "a MIDI file"},        {"OggS", "an Ogg file"},         {"fLaC", "a FLAC file"},
      {"ID3", "an MP3 file"},
  };
  for (const auto& [start, what] : known)
    if (StartsWith(head, start)) return what;
  if (std::all_of(head.begin(), head.end(), [](char c) {
        return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t';
      }))
    return "text";
  return "of no kind the game plays";
}

std::string ErrorText(int error) { return std::strerror(error); }

// How the hidden names of files being written start.
constexpr char TemporaryPrefix[] = ".adding-";

// A file being written in a folder of the game folder under a hidden name, removed with its
// owner unless it was put in place (Path cleared).
struct Temporary {
  std::string Path;
  int Fd = -1;
  Temporary() = default;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (Fd >= 0) close(Fd);
    if (!Path.empty()) unlink(Path.c_str());
  }
};

// A new hidden file in folder whose name ends in extension (which the chart makers and TagLib
// go by), mode 0644.
bool CreateTemporary(const std::string& folder, const std::string& extension, Temporary& temporary,
                     std::string& error) {
  std::string path = folder + "/" + TemporaryPrefix + "XXXXXX" + extension;
  const int fd = mkostemps(path.data(), static_cast<int>(extension.size()), O_CLOEXEC);
  if (fd < 0) {
    error = "can't create a file in " + folder + ": " + ErrorText(errno);
    return false;
  }
  temporary.Path = path;
  temporary.Fd = fd;
  fchmod(fd, 0644);
  return true;
}

// The temporary file flushed to disk and closed; false with why in error.
bool FinishTemporary(Temporary& temporary, std::string& error) {
  const bool flushed = fsync(temporary.Fd) == 0;
  const int flushError = errno;
  const bool closed = close(temporary.Fd) == 0;
  temporary.Fd = -1;
  if (flushed && closed) return true;
  error = "can't write in " + FolderOf(temporary.Path) + ": " + ErrorText(flushed ? errno : flushError);
  return false;
}

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// The bytes from fd (open at its start) to the temporary file; false with why in error.
bool CopyInto(int fd, Temporary& to, const std::atomic<bool>* stop, std::string& error) {
  std::vector<char> buffer(1 << 20);
  off_t at = 0;
  while (true) {
    if (Stopped(stop)) {
      error = "stopped";
      return false;
    }
    const ssize_t got = pread(fd, buffer.data(), buffer.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "can't read it: " + ErrorText(errno);
      return false;
    }
    if (got == 0) return true;
    if (!WriteAll(to.Fd, std::string_view(buffer.data(), static_cast<size_t>(got)))) {
      error = "can't write in " + FolderOf(to.Path) + ": " + ErrorText(errno);
      return false;
    }
    at += got;
  }
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Where a song's two files go: txt/ and music/ of the game folder, or the pack's folder in each.
struct SongFolders {
  std::string Txt;
  std::string Music;
};

SongFolders FoldersOf(const std::string& gameFolder, const std::string& pack) {
  const std::string in = pack.empty() ? "" : "/" + pack;
  return {gameFolder + "/txt" + in, gameFolder + "/music" + in};
}

// Makes the song's two folders where missing: "" or the line saying why not.
std::string MakeSongFolders(const SongFolders& folders) {
  FolderFailure failure;
  for (const std::string& folder : {folders.Txt, folders.Music}) {
    if (!MakeFolders(folder, failure))
      return "can't make " + failure.Path + ": " + (failure.NotAFolder ? "something else is there" : ErrorText(failure.Error));
  }
  return "";
}

// The first bytes of the file open at fd, which say what kind of file it is.
std::string HeadOf(int fd) {
  std::string head(64, '\0');
  const ssize_t got = pread(fd, head.data(), head.size(), 0);
  head.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return head;
}

// Whether a song of folders has name: its chart or a sound file of it, letter case aside.
bool NameTaken(const SongFolders& folders, const std::string& name) {
  if (Exists(FindFile(folders.Txt + "/" + name + ".txt"))) return true;
  for (const char* extension : SongSoundExtensions)  // the sound files the game looks up
    if (Exists(FindFile(folders.Music + "/" + name + extension))) return true;
  return false;
}

// The song of folder whose music file (or kept MIDI file, music/.NAME.mid) has size bytes and
// this SHA-256 digest, and whose chart is there; "" where none.
std::string SongWithSameContent(const std::string& folder, long long size, const std::string& digest) {
  DIR* music = opendir((folder + "/music").c_str());
  if (!music) return "";
  std::string found;
  while (const dirent* entry = readdir(music)) {
    const std::string file = entry->d_name;
    const KindOfExtension* kind = KindOfName(file);
    if (!kind) continue;
    const bool keptMidi = file[0] == '.';
    if (keptMidi != (kind->Of == Kind::Midi) || file.rfind(TemporaryPrefix, 0) == 0) continue;
    const std::string name =
        file.substr(keptMidi ? 1 : 0, file.size() - std::strlen(kind->Extension) - (keptMidi ? 1 : 0));
    const std::string path = folder + "/music/" + file;
    struct stat st;
    if (name.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) continue;
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0) continue;
    const bool same = FileDigest(fd) == digest;
    close(fd);
    if (same && Exists(FindFile(folder + "/txt/" + name + ".txt"))) {
      found = name;
      break;
    }
  }
  closedir(music);
  return found;
}

// The files being added in this process at this moment, by folder and content: the same file
// twice in one add (or dropped twice) is added once.
std::mutex BeingAddedLock;
std::set<std::string> BeingAdded;

struct BeingAddedMark {
  std::string Key;
  ~BeingAddedMark() {
    if (Key.empty()) return;
    std::lock_guard<std::mutex> lock(BeingAddedLock);
    BeingAdded.erase(Key);
  }
};

// The written files of one song, ready to be put in place.
struct SongFiles {
  Temporary* Music = nullptr;
  std::string MusicExtension;
  Temporary* KeptMidi = nullptr;  // a MIDI file's own bytes, or none
  Temporary* Chart = nullptr;
};

// Moves the song's files into place under the first of name, name-2 ... that no song of folder
// has and no other adder claims (each claimed with an O_EXCL file, txt/.NAME.adding, letter case
// aside): the music first, the chart last, each renamed never over anything (which, unlike a
// link, FAT and exFAT do too). False with why in error, nothing left behind.
bool PutInPlace(const SongFolders& folders, const std::string& name, const SongFiles& files,
                std::string& placed, std::string& error) {
  for (int n = 1; n <= MostNumberedNames; ++n) {
    const std::string candidate = NumberedSongName(name, n);
    const std::string claim = folders.Txt + "/." + Lower(candidate) + ".adding";
    const int fd = open(claim.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = "can't write in " + folders.Txt + ": " + ErrorText(errno);
      return false;
    }
    close(fd);
    struct Unclaim {
      const std::string& Path;
      ~Unclaim() { unlink(Path.c_str()); }
    } unclaim{claim};
    if (NameTaken(folders, candidate)) continue;

    std::vector<std::pair<Temporary*, std::string>> moved;  // each file and its hidden name
    const auto place = [&](Temporary& file, const std::string& to) {
      const int why = RenameToNew(file.Path, to);
      if (why == 0) {
        moved.emplace_back(&file, file.Path);
        file.Path = to;
        return true;
      }
      for (auto& [back, hidden] : moved) {
        if (rename(back->Path.c_str(), hidden.c_str()) == 0) back->Path = hidden;
      }
      if (why != EEXIST) error = "can't name a file " + to + ": " + ErrorText(why);
      return false;
    };
    const std::string music = folders.Music + "/";
    if (!place(*files.Music, music + candidate + files.MusicExtension) ||
        (files.KeptMidi && !place(*files.KeptMidi, music + "." + candidate + ".mid")) ||
        !place(*files.Chart, folders.Txt + "/" + candidate + ".txt")) {
      if (!error.empty()) return false;
      continue;  // taken meanwhile by one who doesn't claim names: the next
    }
    for (auto& [file, hidden] : moved) file->Path.clear();  // the song's own now: kept
    FlushFolder(folders.Music);
    FlushFolder(folders.Txt);
    placed = candidate;
    return true;
  }
  error = "every name from " + name + " to " + NumberedSongName(name, MostNumberedNames) + " is taken";
  return false;
}

AddedSong Failed(std::string why) { return {AddOutcome::Failed, "", std::move(why)}; }

// The chart and sound of a MIDI file whose bytes are in the temporary file midiCopy.
bool MakeMidiSong(const std::string& file, const Temporary& midiCopy, const std::string& bytes,
                  const std::string& musicFolder, Temporary& sound, std::string& title,
                  std::string& chart, const std::atomic<bool>* stop, std::string& error) {
  MidiFile midi;
  if (!ReadMidiFile(midiCopy.Path, midi, error)) return false;
  double end = 0;
  for (const MidiTrack& track : midi.Tracks)
    for (const MidiNote& note : track.Notes) end = std::max(end, note.EndSeconds);
  if (end > MostMidiSeconds) {
    error = "it plays for longer than an hour";
    return false;
  }
  MidiImportOptions options;
  options.Title = title = MidiTitle(midi, file);
  options.LeadInMs = 0;  // the render starts at MIDI time 0
  chart = ImportMidiChart(midi, options, error);
  if (chart.empty()) return false;
  if (!CreateTemporary(musicFolder, ".flac", sound, error)) return false;
  return RenderMidiSound(bytes, sound.Fd, MostMidiSeconds, error, stop) && FinishTemporary(sound, error);
}

}  // namespace

bool IsSongFileName(const std::string& name) { return KindOfName(name) != nullptr; }

namespace {

struct Walk {
  bool (*Takes)(const std::string& name);
  size_t Most;
  std::vector<std::string>& Problems;
  std::vector<std::string> Files;
  std::set<std::pair<dev_t, ino_t>> Seen;
  size_t Entries = 0;
  bool Cut = false;

  bool Full() {
    if (Files.size() < Most) return false;
    if (!Cut) Problems.push_back("only the first " + std::to_string(Most) + " song files are taken");
    Cut = true;
    return true;
  }

  void Take(const std::string& path, bool given, int depth) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      if (given || Takes(path)) Problems.push_back(PathText(path) + ": " + ErrorText(errno));
      return;
    }
    const bool folder = S_ISDIR(st.st_mode);
    const bool taken = S_ISREG(st.st_mode) && (given || Takes(path));
    if ((!folder && !taken) || !Seen.insert({st.st_dev, st.st_ino}).second) {
      if (given && !folder && !S_ISREG(st.st_mode)) Problems.push_back(PathText(path) + ": not a file or a folder");
      return;
    }
    if (taken && !Full()) Files.push_back(path);
    if (folder && depth < DeepestFolder) WalkFolder(path, depth);
  }

  void WalkFolder(const std::string& folder, int depth) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
      Problems.push_back(PathText(folder) + ": " + ErrorText(errno));
      return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      if (++Entries > MostEntriesWalked) {
        if (Entries == MostEntriesWalked + 1)
          Problems.push_back("only the first " + std::to_string(MostEntriesWalked) + " names in folders are looked at");
        break;
      }
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
      if (Full()) return;
      Take(prefix + name, false, depth + 1);
    }
  }
};

}  // namespace

std::vector<std::string> FilesIn(const std::vector<std::string>& paths, bool (*takes)(const std::string& name),
                                 size_t most, std::vector<std::string>& problems) {
  Walk walk{takes, most, problems, {}, {}, 0, false};
  for (const std::string& path : paths) walk.Take(path, true, 0);
  return std::move(walk.Files);
}

std::vector<std::string> SongFilesIn(const std::vector<std::string>& paths, size_t most,
                                     std::vector<std::string>& problems) {
  return FilesIn(paths, IsSongFileName, most, problems);
}

AddedSong AddSongFile(const std::string& gameFolder, const std::string& file,
                      const std::atomic<bool>* stop, AudioChartMaker makeAudioChart) {
  const KindOfExtension* kind = KindOfName(file);
  if (!kind) return Failed("not a song file: the game takes .mp3, .ogg, .opus, .flac, .wav, .mid and .midi");
  const int fd = OpenRegularFile(file.c_str());
  if (fd < 0) return Failed(Exists(file) ? "not a file that can be read" : "no such file");
  struct Closer {
    int Fd;
    ~Closer() { close(Fd); }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) return Failed("can't read it: " + ErrorText(errno));
  if (st.st_size == 0) return Failed("the file is empty");
  const bool midi = kind->Of == Kind::Midi;
  if (st.st_size > (midi ? MostMidiBytes : MostSoundBytes))
    return Failed("too large for " + std::string(kind->Name) + " file (" +
                  std::to_string(st.st_size >> 20) + " MB)");
  const std::string head = HeadOf(fd);
  if (!LooksLike(kind->Of, head))
    return Failed("not " + std::string(kind->Name) + " file: it is " + WhatItIs(head));

  const std::string folderError = MakeSongFolders(FoldersOf(gameFolder, ""));
  if (!folderError.empty()) return Failed(folderError);
  const std::string digest = FileDigest(fd);
  if (digest.empty()) return Failed("can't read it: " + ErrorText(errno));
  const std::string same = SongWithSameContent(gameFolder, st.st_size, digest);
  if (!same.empty()) return {AddOutcome::Skipped, same, "same as " + same};
  BeingAddedMark mark;
  {
    std::lock_guard<std::mutex> lock(BeingAddedLock);
    const std::string key = gameFolder + '\0' + digest;
    if (!BeingAdded.insert(key).second) return {AddOutcome::Skipped, "", "the same file is being added"};
    mark.Key = key;
  }

  // Everything is written and flushed before anything gets its name.
  const std::string musicFolder = gameFolder + "/music";
  std::string error;
  Temporary copy;  // the file's own bytes: the music itself, or the MIDI file kept
  if (!CreateTemporary(musicFolder, kind->Extension, copy, error) || !CopyInto(fd, copy, stop, error) ||
      !FinishTemporary(copy, error))
    return Failed(error);
  const std::string stem = std::filesystem::path(file).stem().string();
  std::string chart;
  Temporary sound;
  std::string title;
  if (midi) {
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    if (pread(fd, bytes.data(), bytes.size(), 0) != st.st_size) return Failed("can't read it: " + ErrorText(errno));
    if (!MakeMidiSong(file, copy, bytes, musicFolder, sound, title, chart, stop, error)) return Failed(error);
  } else {
    AudioImportOptions options;
    options.Title = TitleFromTags(copy.Path);
    if (options.Title.empty()) options.Title = SafeTitle(FileNameText(stem));
    options.Stop = stop;
    title = options.Title;
    chart = makeAudioChart(copy.Path, options, error, nullptr);
    if (chart.empty()) return Failed(error.empty() ? "no chart could be made of it" : error);
  }
  if (Stopped(stop)) return Failed("stopped");
  Temporary chartFile;
  if (!CreateTemporary(gameFolder + "/txt", ".txt", chartFile, error)) return Failed(error);
  if (!WriteAll(chartFile.Fd, chart))
    return Failed("can't write in " + gameFolder + "/txt: " + ErrorText(errno));
  if (!FinishTemporary(chartFile, error)) return Failed(error);

  SongFiles files;
  files.Music = midi ? &sound : &copy;
  files.MusicExtension = midi ? ".flac" : kind->Extension;
  files.KeptMidi = midi ? &copy : nullptr;
  files.Chart = &chartFile;
  std::string placed;
  if (!PutInPlace(FoldersOf(gameFolder, ""), SafeSongName(title), files, placed, error)) return Failed(error);
  return {AddOutcome::Added, placed, ""};
}

namespace {

std::string DigestOfBytes(const std::string& bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  std::string digest(SHA256_DIGEST_SIZE, '\0');
  sha256_digest(&context, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(digest.data()));
  return digest;
}

// The names of the songs of folders whose chart file holds exactly chart.
std::vector<std::string> SongsWithChart(const SongFolders& folders, const std::string& chart) {
  std::vector<std::string> names;
  DIR* dir = opendir(folders.Txt.c_str());
  if (!dir) return names;
  std::string bytes(chart.size(), '\0');
  while (const dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    if (file[0] == '.' || !EndsWith(Lower(file), ".txt")) continue;
    const std::string path = folders.Txt + "/" + file;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(chart.size()))
      continue;
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0) continue;
    const bool same = pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) && bytes == chart;
    close(fd);
    if (same) names.push_back(file.substr(0, file.size() - 4));
  }
  closedir(dir);
  return names;
}

// The SHA-256 of the regular file at path and its size; "" where it can't be read.
std::string DigestOfFile(const std::string& path, long long& size) {
  const int fd = OpenRegularFile(path.c_str());
  if (fd < 0) return "";
  struct stat st;
  const std::string digest = fstat(fd, &st) == 0 ? FileDigest(fd) : "";
  size = digest.empty() ? 0 : st.st_size;
  close(fd);
  return digest;
}

// Of names, the song whose sound (the first file the game would find: songs/song_sound, which
// this floor can't link) has size bytes and this digest; "" where none.
std::string SongWithSound(const SongFolders& folders, const std::vector<std::string>& names, long long size,
                          const std::string& digest) {
  for (const std::string& name : names) {
    for (const char* extension : SongSoundExtensions) {
      const std::string path = FindFile(folders.Music + "/" + name + extension);
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      long long itsSize = 0;
      if (st.st_size == size && DigestOfFile(path, itsSize) == digest) return name;
      break;
    }
  }
  return "";
}

// The sound file copied as it is into a temporary file of folders.Music (Added: go on), unless a
// song of names has the same bytes (Skipped, its name in same); Failed with why.
AddedSong CopySound(const std::string& file, const SongFolders& folders, const std::vector<std::string>& names,
                    const std::atomic<bool>* stop, Temporary& copy, std::string& digest, std::string& same) {
  const std::string shown = FileNameText(std::filesystem::path(file).filename().string());
  const KindOfExtension* kind = KindOfName(file);
  if (!kind || kind->Of == Kind::Midi)
    return Failed("its sound " + shown + " is of no kind the game plays (.mp3, .ogg, .opus, .flac, .wav)");
  const int fd = OpenRegularFile(file.c_str());
  if (fd < 0) return Failed("its sound " + shown + (Exists(file) ? " can't be read" : " is missing"));
  struct Closer {
    int Fd;
    ~Closer() { close(Fd); }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size == 0 || st.st_size > MostSoundBytes)
    return Failed("its sound " + shown + " is empty, too large or can't be read");
  const std::string head = HeadOf(fd);
  if (!LooksLike(kind->Of, head))
    return Failed("its sound " + shown + " is not " + kind->Name + " file: it is " + WhatItIs(head));
  digest = FileDigest(fd);
  if (digest.empty()) return Failed("its sound " + shown + " can't be read: " + ErrorText(errno));
  same = SongWithSound(folders, names, st.st_size, digest);
  if (!same.empty()) return {AddOutcome::Skipped, same, "same as " + same};
  std::string error;
  if (!CreateTemporary(folders.Music, kind->Extension, copy, error) || !CopyInto(fd, copy, stop, error) ||
      !FinishTemporary(copy, error))
    return Failed(error);
  return {AddOutcome::Added, "", ""};
}

}  // namespace

AddedSong AddMadeSong(const std::string& gameFolder, const MadeSong& song, const std::atomic<bool>* stop) {
  const SongFolders folders = FoldersOf(gameFolder, song.Pack);
  const auto inPack = [&](const std::string& name) { return song.Pack.empty() ? name : song.Pack + "/" + name; };
  const std::string folderError = MakeSongFolders(folders);
  if (!folderError.empty()) return Failed(folderError);
  const std::vector<std::string> sameChart = SongsWithChart(folders, song.Chart);
  std::string key = gameFolder + '\0' + song.Pack + '\0' + DigestOfBytes(song.Chart);
  Temporary sound;
  std::string extension = song.SoundExtension;
  std::string error;
  if (!song.SoundFile.empty()) {
    std::string digest, same;
    AddedSong copied = CopySound(song.SoundFile, folders, sameChart, stop, sound, digest, same);
    if (copied.Outcome != AddOutcome::Added) {
      if (copied.Outcome == AddOutcome::Skipped) copied = {AddOutcome::Skipped, inPack(same), "same as " + inPack(same)};
      return copied;
    }
    key += digest;
    extension = Lower(std::filesystem::path(song.SoundFile).extension().string());
  }
  BeingAddedMark mark;
  {
    std::lock_guard<std::mutex> lock(BeingAddedLock);
    if (!BeingAdded.insert(key).second) return {AddOutcome::Skipped, "", "the same song is being added"};
    mark.Key = key;
  }
  if (song.SoundFile.empty()) {
    if (!song.MakeSound) return Failed("it has no sound");
    if (!CreateTemporary(folders.Music, extension, sound, error)) return Failed(error);
    close(sound.Fd);  // a name of the hidden kind, made anew by MakeSound; removed if left
    sound.Fd = -1;
    unlink(sound.Path.c_str());
    if (!song.MakeSound(sound.Path, error)) return Failed(error);
    long long size = 0;
    const std::string digest = sameChart.empty() ? "" : DigestOfFile(sound.Path, size);
    const std::string same = digest.empty() ? "" : SongWithSound(folders, sameChart, size, digest);
    if (!same.empty()) return {AddOutcome::Skipped, inPack(same), "same as " + inPack(same)};
  }
  if (Stopped(stop)) return Failed("stopped");
  Temporary chartFile;
  if (!CreateTemporary(folders.Txt, ".txt", chartFile, error)) return Failed(error);
  if (!WriteAll(chartFile.Fd, song.Chart)) return Failed("can't write in " + folders.Txt + ": " + ErrorText(errno));
  if (!FinishTemporary(chartFile, error)) return Failed(error);
  SongFiles files;
  files.Music = &sound;
  files.MusicExtension = extension;
  files.Chart = &chartFile;
  std::string placed;
  if (!PutInPlace(folders, SafeSongName(song.Title), files, placed, error)) return Failed(error);
  return {AddOutcome::Added, inPack(placed), ""};
}
