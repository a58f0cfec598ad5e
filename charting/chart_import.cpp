// Importing other games' charts: an archive's charts read into memory and its sounds unpacked into
// a hidden folder of the game folder, the charts grouped, converted (charting/chart_conversion),
// mixed where keysounded (charting/keysound_mix) and added (charting/song_adding).
#include "charting/chart_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "charting/audio_import.h"
#include "charting/bytes_as_text.h"
#include "charting/chart_conversion.h"
#include "charting/keysound_mix.h"
#include "charting/sound_reading.h"
#include "charting/song_names.h"
#include "charting/source_chart.h"
#include "charting/zip_archive.h"
#include "platform/file_writing.h"
#include "platform/regular_file.h"
#include "songs/song_sound.h"

namespace fs = std::filesystem;

namespace {

// The largest chart file read: a larger one is no chart.
constexpr long long MostChartBytes = 64LL << 20;

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool EndsWith(const std::string& text, const char* end) {
  const size_t length = std::strlen(end);
  return text.size() > length && text.compare(text.size() - length, length, end) == 0;
}

std::string FolderPart(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? "" : relative.substr(0, slash);
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name as a pack: its text (UTF-8 or decoded from code page 932) made a safe name.
std::string PackName(const std::string& name) { return SafeSongName(FileNameText(name)); }

// A file of a source as the lines show it: "folder/name", "archive.osz/name", or the name alone
// in the working folder.
std::string Shown(const std::string& root, const std::string& name) {
  return PathText(root == "." ? name : root + "/" + name);
}

// The name of the folder or file path names, "." and trailing slashes aside.
std::string LastName(const std::string& path) {
  std::error_code error;
  fs::path full = fs::absolute(path, error).lexically_normal();
  if (!full.has_filename()) full = full.parent_path();
  return full.filename().string();
}

// A chart file as read, with its place in the source: Name relative to the source's root.
struct ChartFile {
  std::string Name;
  std::string Bytes;
};

// A source made ready: its chart files' bytes and the folder their names (and the names of the
// sounds they name) are relative to.
struct ReadSource {
  bool Opened = false;  // the archive could be opened (a folder always can)
  std::string Root;
  std::vector<ChartFile> Charts;
  std::vector<ImportedSong> Failures;
};

// A hidden folder of the game folder, removed with all it holds when its owner goes.
struct UnpackFolder {
  std::string Path;
  UnpackFolder() = default;
  UnpackFolder(const UnpackFolder&) = delete;
  UnpackFolder& operator=(const UnpackFolder&) = delete;
  ~UnpackFolder() {
    std::error_code error;
    if (!Path.empty()) fs::remove_all(Path, error);
  }
};

// Whether name ends as a sound the game plays (a song's, or a keysound the mix reads).
bool IsSoundName(const std::string& name) {
  const std::string lower = Lower(name);
  return std::any_of(SongSoundExtensions.begin(), SongSoundExtensions.end(),
                     [&](const char* extension) { return EndsWith(lower, extension); });
}

// The archive's charts read into memory and its sounds unpacked into folder.
void ReadArchive(const std::string& path, const std::string& folder, const std::atomic<bool>* stop,
                 ReadSource& read) {
  const auto fail = [&](const std::string& why) { read.Failures.push_back({AddOutcome::Failed, "", PathText(path), why, {}}); };
  ZipArchive archive;
  std::vector<std::string> problems;
  std::string error;
  const bool opened = OpenZipArchive(path, archive, problems, error);
  for (const std::string& problem : problems) fail(problem);
  if (!opened) return fail(error);
  read.Opened = true;
  read.Root = folder;
  for (const ZipEntry& entry : archive.Entries) {
    if (stop && stop->load()) return;
    if (IsSourceChartName(entry.Name)) {
      ChartFile chart{entry.Name, ""};
      if (ReadZipEntry(archive, entry, MostChartBytes, chart.Bytes, error)) read.Charts.push_back(std::move(chart));
      else fail(error);
      continue;
    }
    if (!IsSoundName(entry.Name)) continue;  // pictures, videos: the game shows none
    const std::string to = folder + "/" + entry.Name;
    FolderFailure folderFailure;
    if (!MakeFolders(FolderOf(to), folderFailure)) {
      fail("can't unpack " + PathText(entry.Name) + ": a file of the archive is in the way");
      continue;
    }
    const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      if (errno != EEXIST) fail("can't unpack " + PathText(entry.Name) + ": " + std::strerror(errno));
      continue;  // a name the archive holds twice: the first taken
    }
    const bool unpacked = UnpackZipEntry(archive, entry, fd, stop, error);
    close(fd);
    if (!unpacked) {
      unlink(to.c_str());
      fail(error);
    }
  }
}

// A folder's chart files read into memory.
void ReadFolder(const ImportSource& source, ReadSource& read) {
  read.Opened = true;
  read.Root = source.Path;
  for (const std::string& name : source.Charts) {
    const std::string path = source.Path + "/" + name;
    const auto fail = [&](const std::string& why) { read.Failures.push_back({AddOutcome::Failed, "", Shown(source.Path, name), why, {}}); };
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0) {
      fail("can't be read");
      continue;
    }
    struct stat st;
    ChartFile chart{name, ""};
    const bool stated = fstat(fd, &st) == 0;
    const bool sized = stated && st.st_size <= MostChartBytes;
    if (sized) chart.Bytes.resize(static_cast<size_t>(st.st_size));
    const bool got = sized && pread(fd, chart.Bytes.data(), chart.Bytes.size(), 0) == st.st_size;
    close(fd);
    if (got) read.Charts.push_back(std::move(chart));
    else fail(stated && !sized ? "too large for a chart" : "can't be read");
  }
}

// One song: the charts that share a sound, with the files they came from.
struct SongCharts {
  std::string Folder;  // relative to the root: where their sound and keysounds are
  std::vector<SourceChart> Charts;
  std::vector<std::string> Files;  // each chart's file, relative to the root
};

bool IsDifficultyWord(const std::string& word) {
  static const char* const words[] = {"beginner", "normal", "hyper",  "another", "insane", "easy",
                                      "hard",     "light",  "standard", "extra",  "ex",     "sp",
                                      "dp",       "basic",  "advanced", "extreme", "expert", "master",
                                      "7keys",    "5keys",  "9keys",    "14keys",  "10keys"};
  const std::string lower = Lower(word);
  return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return lower == w; });
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string CommonTitle(const std::string& title) {
  const std::string text = Trimmed(title);
  static const std::pair<const char*, const char*> brackets[] = {
      {"[", "]"}, {"(", ")"}, {"<", ">"}, {"-", "-"}, {"\xE3\x80\x90", "\xE3\x80\x91"}, {"\xEF\xBC\x88", "\xEF\xBC\x89"}};
  for (const auto& [open, close] : brackets) {
    const size_t closeLength = std::strlen(close);
    if (text.size() <= closeLength || text.compare(text.size() - closeLength, closeLength, close) != 0) continue;
    const size_t at = text.rfind(open, text.size() - closeLength - 1);
    if (at == std::string::npos || at == 0) continue;
    const std::string rest = Trimmed(text.substr(0, at));
    if (!rest.empty()) return rest;
  }
  const size_t space = text.find_last_of(" -");
  if (space != std::string::npos && space > 0 && IsDifficultyWord(text.substr(space + 1))) {
    const std::string rest = Trimmed(text.substr(0, space));
    if (!rest.empty()) return rest;
  }
  return text;
}

namespace {

// The song's title of charts grouped by their common title: the start all their titles share,
// less what opens a difficulty at its end ("Keys" of "Keys [NORMAL]" and "Keys [HYPER]"); a lone
// chart's whole title.
std::string SharedTitle(const std::vector<SourceChart>& charts) {
  std::string shared = Trimmed(charts.front().Title);
  for (const SourceChart& chart : charts) {
    const std::string title = Trimmed(chart.Title);
    size_t same = 0;
    while (same < shared.size() && same < title.size() && shared[same] == title[same]) ++same;
    while (same > 0 && same < shared.size() && (static_cast<unsigned char>(shared[same]) & 0xC0) == 0x80) --same;
    shared.resize(same);  // where a character starts
  }
  if (shared.size() == Trimmed(charts.front().Title).size()) return shared;
  static const char* const openers[] = {" ", "\t", "-", "[", "(", "<", "~", "\xE3\x80\x90", "\xEF\xBC\x88", "\xEF\xBD\x9E"};
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (const char* opener : openers) {
      if (EndsWith(shared, opener) || shared == opener) {
        shared.resize(shared.size() - std::strlen(opener));
        trimmed = true;
      }
    }
  }
  return shared.empty() ? CommonTitle(charts.front().Title) : shared;
}

// The charts read, grouped into songs in the order of their first chart: .osu and .qua files
// of one folder by their sound file, a .sm or .ssc file's charts by theirs (a .ssc taken over a
// .sm of the same sound), BMS and bmson files of one folder by their common title.
std::vector<SongCharts> GroupSongs(const ReadSource& read, const std::string& shownRoot,
                                   std::vector<ImportedSong>& failures, const std::atomic<bool>* stop) {
  std::vector<SongCharts> songs;
  std::map<std::string, size_t> songOfKey;
  for (const ChartFile& file : read.Charts) {
    if (stop && stop->load()) break;
    std::vector<std::string> problems;
    std::vector<SourceChart> charts = ReadSourceCharts(NamePart(file.Name), file.Bytes, problems);
    // A file of no chart fails in one line; one whose other charts are read says what was left
    // out with its song.
    if (charts.empty() && !problems.empty()) {
      std::string why;
      for (const std::string& problem : problems) why += (why.empty() ? "" : "; ") + problem;
      failures.push_back({AddOutcome::Failed, "", Shown(shownRoot, file.Name), why, {}});
    } else if (!charts.empty()) {
      for (std::string& problem : problems) charts.front().Report.push_back("left out: " + std::move(problem));
    }
    const std::string folder = FolderPart(file.Name);
    for (SourceChart& chart : charts) {
      std::string kind, shared;  // what a song's charts have alike
      switch (chart.Format) {
        case SourceFormat::Osu: kind = "osu", shared = Lower(chart.SoundFile); break;
        case SourceFormat::Quaver: kind = "qua", shared = Lower(chart.SoundFile); break;
        case SourceFormat::StepMania:
          kind = "sm";
          shared = chart.SoundFile.empty() ? Lower(fs::path(file.Name).stem().string()) : Lower(chart.SoundFile);
          break;
        case SourceFormat::Bms:
        case SourceFormat::Bmson:
          kind = "bms", shared = CommonTitle(chart.Title);
          break;
      }
      const std::string key = folder + '\0' + kind + '\0' + shared;
      const auto [at, added] = songOfKey.emplace(key, songs.size());
      if (added) songs.push_back({folder, {}, {}});
      songs[at->second].Charts.push_back(std::move(chart));
      songs[at->second].Files.push_back(file.Name);
    }
  }
  for (SongCharts& song : songs) {
    // A BMS chart named by its title alone ("Song [HYPER]") keeps that name.
    const std::string title = SharedTitle(song.Charts);
    for (SourceChart& chart : song.Charts) {
      const bool bms = chart.Format == SourceFormat::Bms || chart.Format == SourceFormat::Bmson;
      const std::string own = Trimmed(chart.Title);
      if (bms && chart.DifficultyName.empty() && own.compare(0, title.size(), title) == 0)
        chart.DifficultyName = Trimmed(own.substr(title.size()));
    }
    // A song whose charts come from a .ssc and a .sm keeps the .ssc's, StepMania's newer file.
    const auto isSm = [](const std::string& name) { return EndsWith(Lower(name), ".sm"); };
    if (std::all_of(song.Files.begin(), song.Files.end(), isSm) || std::none_of(song.Files.begin(), song.Files.end(), isSm))
      continue;
    SongCharts kept{song.Folder, {}, {}};
    for (size_t i = 0; i < song.Files.size(); ++i) {
      if (isSm(song.Files[i])) continue;
      kept.Charts.push_back(std::move(song.Charts[i]));
      kept.Files.push_back(song.Files[i]);
    }
    song = std::move(kept);
  }
  return songs;
}

// A name a chart gives relative to its own folder (a sound), made a path under root; "" where it
// would lead outside root or names nothing.
std::string InsideRoot(const std::string& root, const std::string& folder, std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || name.front() == '/') return "";
  const fs::path joined = (fs::path(folder) / name).lexically_normal();
  if (joined.empty() || *joined.begin() == "..") return "";
  return root + "/" + joined.string();
}

bool HasKeysounds(const SourceChart& chart) {
  return !chart.Samples.empty() &&
         (!chart.Background.empty() ||
          std::any_of(chart.Notes.begin(), chart.Notes.end(), [](const SourceNote& note) { return note.Sample >= 0; }));
}

// The song's title: "Artist - Title" as add titles a song from its tags; the chart file's name
// where the charts give no title.
std::string TitleOf(const SongCharts& song) {
  const SourceChart& first = song.Charts.front();
  std::string title = SafeTitle(first.Format == SourceFormat::Bms || first.Format == SourceFormat::Bmson
                                    ? SharedTitle(song.Charts) : first.Title);
  if (title.empty()) title = SafeTitle(FileNameText(fs::path(NamePart(song.Files.front())).stem().string()));
  const std::string artist = SafeTitle(first.Artist);
  return artist.empty() ? title : SafeTitle(artist + " - " + title);
}

ImportedSong ImportSong(const std::string& gameFolder, const std::string& pack, const std::string& root,
                        const std::string& shownRoot, SongCharts& song, const std::atomic<bool>* stop) {
  ImportedSong imported;
  imported.From = Shown(shownRoot, song.Files.front());
  const auto failed = [&](std::string why) {
    imported.Outcome = AddOutcome::Failed;
    imported.Why = std::move(why);
    return imported;
  };
  MadeSong made;
  made.Pack = pack;
  made.Title = TitleOf(song);
  ConvertedChart converted;
  std::string error;
  if (!ConvertSourceCharts(song.Charts, made.Title, AudioImportOptions().LatencyMs, converted, error))
    return failed(error);
  made.Chart = std::move(converted.Text);
  for (const SourceChart& chart : song.Charts)
    for (const std::string& line : chart.Report) imported.Report.push_back(line);
  for (std::string& line : converted.Report) imported.Report.push_back(std::move(line));

  // The song's one sound where it is there, else its keysounds mixed: the chart with the most
  // of them holds the others' too.
  const auto named = std::find_if(song.Charts.begin(), song.Charts.end(),
                                  [](const SourceChart& chart) { return !chart.SoundFile.empty(); });
  std::string soundPath;
  if (named != song.Charts.end()) {
    soundPath = InsideRoot(root, song.Folder, named->SoundFile);
    if (soundPath.empty()) return failed("its sound " + FileNameText(named->SoundFile) + " lies outside its folder");
    soundPath = FindFile(soundPath);
  }
  const SourceChart* keysounded = nullptr;
  for (const SourceChart& chart : song.Charts) {
    if (HasKeysounds(chart) &&
        (!keysounded || chart.Notes.size() + chart.Background.size() > keysounded->Notes.size() + keysounded->Background.size()))
      keysounded = &chart;
  }
  struct stat st;
  const bool soundThere = !soundPath.empty() && stat(soundPath.c_str(), &st) == 0;
  // A sound that is silent (or can't be read) leaves a song with keysounds to them.
  const bool soundHeard = soundThere && (!keysounded || SoundIsHeard(soundPath));
  if (soundThere && keysounded && !soundHeard)
    imported.Report.push_back("its sound " + FileNameText(named->SoundFile) + " is silent or can't be read: its keysounds mixed instead");
  if (soundHeard || !keysounded) {
    if (named == song.Charts.end()) return failed("it names no sound and has no keysounds");
    if (!soundThere) return failed("its sound " + FileNameText(named->SoundFile) + " is missing");
    made.SoundFile = soundPath;
  } else {
    const std::string chartFolder = song.Folder.empty() ? root : root + "/" + song.Folder;
    std::vector<std::string>* report = &imported.Report;
    made.MakeSound = [keysounded, chartFolder, stop, report](const std::string& path, std::string& why) {
      return MixKeysounds(*keysounded, chartFolder, path, stop, why, report);
    };
  }
  const AddedSong added = AddMadeSong(gameFolder, made, stop);
  imported.Outcome = added.Outcome;
  imported.Name = added.Name;
  imported.Why = added.Why;
  return imported;
}

}  // namespace

bool IsArchiveName(const std::string& name) {
  const std::string lower = Lower(name);
  return EndsWith(lower, ".osz") || EndsWith(lower, ".qp");
}

bool IsImportFileName(const std::string& name) { return IsSourceChartName(name) || IsArchiveName(name); }

std::vector<ImportSource> ImportSourcesIn(const std::vector<std::string>& paths, const std::string& pack,
                                          size_t most, std::vector<std::string>& problems) {
  std::vector<ImportSource> sources;
  std::map<std::pair<std::string, std::string>, size_t> sourceOfFolder;  // by folder and pack
  size_t taken = 0;
  for (const std::string& path : paths) {
    if (taken >= most) break;
    const std::vector<std::string> files = FilesIn({path}, IsImportFileName, most - taken, problems);
    taken += files.size();
    struct stat st;
    const bool givenFile = stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    const std::string ownPack = pack.empty() ? "" : PackName(pack);
    for (const std::string& file : files) {
      if (IsArchiveName(file)) {
        const std::string name = givenFile ? fs::path(NamePart(file)).stem().string() : LastName(path);
        sources.push_back({file, {}, pack.empty() ? PackName(name) : ownPack});
        continue;
      }
      if (!IsSourceChartName(file)) {
        problems.push_back(PathText(file) + ": not a chart file or an archive of charts the game takes "
                           "(.osz .qp .osu .qua .sm .ssc .bms .bme .bml .pms .bmson)");
        continue;
      }
      const std::string folder = FolderPart(file).empty() ? "." : FolderPart(file);
      const std::string sourcePack = !pack.empty() ? ownPack : PackName(LastName(givenFile ? folder : path));
      const auto [at, added] = sourceOfFolder.emplace(std::make_pair(folder, sourcePack), sources.size());
      if (added) sources.push_back({folder, {}, sourcePack});
      sources[at->second].Charts.push_back(NamePart(file));
    }
  }
  for (ImportSource& source : sources) std::sort(source.Charts.begin(), source.Charts.end());
  return sources;
}

std::vector<ImportedSong> ImportSongs(const std::string& gameFolder, const ImportSource& source,
                                      const std::atomic<bool>* stop) {
  ReadSource read;
  UnpackFolder unpacked;
  if (source.Archive()) {
    std::string folder = gameFolder + "/.importing-XXXXXX";
    if (!mkdtemp(folder.data()))
      return {{AddOutcome::Failed, "", PathText(source.Path), "can't unpack it in " + gameFolder + ": " + std::strerror(errno), {}}};
    unpacked.Path = folder;
    ReadArchive(source.Path, folder, stop, read);
  } else {
    ReadFolder(source, read);
  }
  std::vector<ImportedSong> results = std::move(read.Failures);
  if (read.Opened && read.Charts.empty())
    results.push_back({AddOutcome::Failed, "", PathText(source.Path), "it holds no charts", {}});
  std::vector<SongCharts> songs = GroupSongs(read, source.Path, results, stop);
  read.Charts.clear();
  for (SongCharts& song : songs) {
    if (stop && stop->load()) break;
    results.push_back(ImportSong(gameFolder, source.Pack, read.Root, source.Path, song, stop));
  }
  return results;
}
