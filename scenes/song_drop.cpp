// Songs dropped on the window: the adding thread, which lists and adds one file at a time and
// checks between files whether it is to stop, and what the frame takes from it under a short lock.
#include "scenes/song_drop.h"

#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "charting/chart_import.h"
#include "platform/cp932.h"
#include "platform/platform.h"
#include "scenes/images_and_fonts.h"
#include "scenes/select_scene.h"
#include "scenes/song_list.h"
#include "settings/library_settings.h"
#include "settings/user_folders.h"
#include "songs/catalogue.h"
#include "songs/library_reader.h"

namespace {

// A file's song added, or why not, with its chart as read for the song list.
struct DropDone {
  AddedSong Added;
  ReadChartHeader Chart;            // Added: the new chart's header, read on the adding thread
  std::vector<std::string> Report;  // Added from another game's charts: what the import changed
};

// One piece of a drop's work: an audio or MIDI file to add, or charts to import.
struct DropItem {
  std::string File;     // the file to add, or "" where Source is to be imported
  ImportSource Source;
};

struct DropWork {
  std::mutex Lock;
  std::condition_variable Wake;     // paths handed on, or the thread to stop
  std::condition_variable Settled;  // nothing left to add
  std::thread Thread;
  std::atomic<bool> Stop{false};
  SongAdder Adder = nullptr;
  SongImporter Importer = nullptr;
  // Under Lock:
  std::vector<std::string> Paths;  // handed on, not yet listed
  std::vector<DropDone> Done;      // not yet taken by the frame
  std::string Charting;            // "charting 2 of 5: NAME" while a file is being added, UTF-8
  bool Busy = false;               // the thread has files left to add
};

// Never destroyed: a game that exits without StopSongDrops leaves the thread be.
DropWork& Work() {
  static DropWork* work = new DropWork;
  return *work;
}

// What the frame keeps of the drops: the main thread's alone.
struct DropView {
  SongAdder Adder = nullptr;      // as SetSongAdder set it
  SongImporter Importer = nullptr;  // as SetSongImporter set it
  std::string Charting;           // the progress line as last taken, code page 932
  std::string Trouble;            // what went wrong last, code page 932
  bool SelectFirstNew = false;    // a drop's first new song is still to come
  int CursorAtDrop = 0;           // the current song when the drop came
};
DropView View;

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where songs are added, and how to play them there, said where the game plays another folder.
std::string WhereSongsGo() {
  std::string folder = PlayerSongFolder();
  const char* home = std::getenv("HOME");
  const size_t homeLength = home ? std::char_traits<char>::length(home) : 0;
  if (homeLength > 1 && folder.compare(0, homeLength, home) == 0 && folder[homeLength] == '/')
    folder = "~" + folder.substr(homeLength);
  if (folder.empty()) folder = "your own song folder";
  return "Songs are added to " + folder + ": play them with korundel --mine";
}

// The dropped paths as work: chart files, archives and folders that hold any imported (a chart's
// folder holds its sound too, which is no song of its own), the song files of the rest added.
std::vector<DropItem> ListDropped(const std::vector<std::string>& paths, std::vector<std::string>& problems) {
  std::vector<std::string> toImport, toAdd;
  for (const std::string& path : paths) {
    struct stat st;
    bool charts = IsImportFileName(path);
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::vector<std::string> unsaid;  // said when the folder is listed for its own work
      charts = !FilesIn({path}, IsImportFileName, 1, unsaid).empty();
    }
    (charts ? toImport : toAdd).push_back(path);
  }
  std::vector<DropItem> items;
  if (!toImport.empty())
    for (ImportSource& source : ImportSourcesIn(toImport, "", MaxFilesADrop, problems)) items.push_back({"", std::move(source)});
  if (!toAdd.empty()) {
    std::vector<std::string> listed = SongFilesIn(toAdd, MaxFilesADrop + 1, problems);
    if (items.size() + listed.size() > MaxFilesADrop) {
      listed.resize(MaxFilesADrop - std::min(items.size(), MaxFilesADrop));
      problems.push_back("only the first " + std::to_string(MaxFilesADrop) + " files of a drop are added: drop the rest apart");
    }
    for (std::string& file : listed) items.push_back({std::move(file), {}});
  }
  return items;
}

// The name the progress line gives an item.
std::string ItemName(const DropItem& item) {
  if (!item.File.empty()) return item.File;
  return item.Source.Archive() ? item.Source.Path : item.Source.Path + "/" + item.Source.Charts.front();
}

void Finish(DropWork& work, DropDone done) {
  std::lock_guard lock(work.Lock);
  work.Done.push_back(std::move(done));
}

// A line for the frame to say: what failed, or why nothing was added.
void Tell(DropWork& work, AddOutcome outcome, std::string why) {
  Finish(work, {{outcome, "", std::move(why)}, {}, {}});
}

// The adding thread: each batch of paths handed on is listed (within MaxFilesADrop), its files
// added and its charts imported one at a time into the working folder, the game's, counted
// across batches until everything handed on is done.
void AddDroppedSongs(DropWork& work) {
  std::deque<DropItem> items;
  size_t number = 0;
  size_t of = 0;
  int playsMine = -1;  // whether the game plays the player's own folder, found at the first drop
  for (;;) {
    std::vector<std::string> paths;
    {
      std::unique_lock lock(work.Lock);
      if (items.empty() && work.Paths.empty()) {
        number = of = 0;
        work.Charting.clear();
        work.Busy = false;
        work.Settled.notify_all();
        work.Wake.wait(lock, [&] { return work.Stop || !work.Paths.empty(); });
      }
      if (work.Stop) return;
      work.Busy = true;
      paths.swap(work.Paths);
    }
    if (!paths.empty()) {
      if (playsMine < 0) playsMine = IsPlayerSongFolder(".");
      if (!playsMine) {
        Tell(work, AddOutcome::Skipped, WhereSongsGo());
        continue;
      }
      std::vector<std::string> problems;
      std::vector<DropItem> listed = ListDropped(paths, problems);
      if (listed.empty() && problems.empty()) problems.push_back("no song files or charts in what was dropped");
      for (std::string& problem : problems) Tell(work, AddOutcome::Failed, std::move(problem));
      of += listed.size();
      for (DropItem& item : listed) items.push_back(std::move(item));
    }
    if (items.empty()) continue;
    const DropItem item = std::move(items.front());
    items.pop_front();
    {
      std::lock_guard lock(work.Lock);
      work.Charting = "charting " + std::to_string(++number) + " of " + std::to_string(of) + ": " + FileNameOf(ItemName(item));
    }
    if (!item.File.empty()) {
      DropDone done{work.Adder(".", item.File, &work.Stop), {}, {}};
      if (done.Added.Outcome == AddOutcome::Added) done.Chart = ReadLibraryChart(0, done.Added.Name);
      else done.Added.Why = FileNameOf(item.File) + ": " + done.Added.Why;  // the adder's line names no file
      Finish(work, std::move(done));
      continue;
    }
    for (ImportedSong& song : work.Importer(".", item.Source, &work.Stop)) {
      DropDone done{{song.Outcome, song.Name, song.Outcome == AddOutcome::Added ? "" : song.From + ": " + song.Why},
                    {}, std::move(song.Report)};
      if (done.Added.Outcome == AddOutcome::Added) done.Chart = ReadLibraryChart(0, done.Added.Name);
      Finish(work, std::move(done));
    }
  }
}

// The game's own adder: a song's chart made from its sound as the chart tool makes it.
AddedSong AddWithItsChart(const std::string& gameFolder, const std::string& file, const std::atomic<bool>* stop) {
  return AddSongFile(gameFolder, file, stop);
}

// Paths handed to the adding thread, started where it isn't running; false where none can be had.
bool HandOn(std::vector<std::string> paths) {
  DropWork& work = Work();
  if (!work.Thread.joinable()) {
    work.Adder = View.Adder ? View.Adder : AddWithItsChart;
    work.Importer = View.Importer ? View.Importer : ImportSongs;
    work.Stop = false;
    try {
      work.Thread = std::thread(AddDroppedSongs, std::ref(work));
    } catch (const std::system_error&) {
      return false;
    }
  }
  std::lock_guard lock(work.Lock);
  for (std::string& path : paths) work.Paths.push_back(std::move(path));
  work.Busy = true;
  work.Wake.notify_one();
  return true;
}

void Say(const std::string& line) {
  std::fprintf(stderr, "korundel: %s\n", line.c_str());
  View.Trouble = Utf8ToCp932(line);
}

// A song added: listed, and the drop's first selected where the player has not moved since.
void TakeIn(DropDone& done) {
  const int song = TakeInSong(done.Added.Name + ".txt", std::move(done.Chart));
  if (song < 0) {
    Say(done.Added.Name + " is added: it is listed when the game starts again");
    return;
  }
  RebuildSongList();
  if (!View.SelectFirstNew) return;
  View.SelectFirstNew = false;
  // A new song the search text leaves out is not listed: the player stays where they are.
  const bool listed = !SongList.Arranged ||
                      (song < static_cast<int>(SongList.PositionOf.size()) && SongList.PositionOf[song] >= 0);
  if (SongCursor != View.CursorAtDrop || !listed) return;
  StopSound(SongCatalogue.Records[SongCursor].SoundHandle);
  SongCursor = song;
}

}  // namespace

void SetSongAdder(SongAdder adder) { View.Adder = adder; }
void SetSongImporter(SongImporter importer) { View.Importer = importer; }

void RunSongDrops() {
  std::vector<std::string> dropped;
  char path[8192];
  for (int read = 0; (read = ReadDroppedFile(path, sizeof path)) != 0 && read != -1;)
    if (read > 0) dropped.emplace_back(path, read);
  if (!dropped.empty()) {
    View.Trouble.clear();
    View.SelectFirstNew = true;
    View.CursorAtDrop = SongCursor;
    if (!HandOn(std::move(dropped))) Say("songs can't be added now: no thread can be had for them");
  }
  std::vector<DropDone> done;
  std::string charting;
  {
    DropWork& work = Work();
    std::lock_guard lock(work.Lock);
    done.swap(work.Done);
    charting = work.Charting;
  }
  for (DropDone& each : done) {
    for (const std::string& line : each.Report) std::fprintf(stderr, "korundel: %s: %s\n", each.Added.Name.c_str(), line.c_str());
    if (each.Added.Outcome == AddOutcome::Added) TakeIn(each);
    else Say(each.Added.Why);
  }
  if (charting.empty()) View.Charting.clear();
  else View.Charting = Utf8ToCp932(charting);
  const unsigned white = MakeColor(255, 255, 255);
  if (!View.Charting.empty()) DrawTextWithFont(24, 66, View.Charting.c_str(), white, FontSet.PlayTitleFont, 0, 0);
  if (!View.Trouble.empty())
    DrawTextWithFont(24, 86, View.Trouble.c_str(), MakeColor(231, 46, 40), FontSet.PlayTitleFont, 0, 0);
}

void StopSongDrops() {
  DropWork& work = Work();
  if (work.Thread.joinable()) {
    {
      std::lock_guard lock(work.Lock);
      work.Stop = true;
      work.Wake.notify_one();
    }
    work.Thread.join();
  }
  std::lock_guard lock(work.Lock);
  work.Paths.clear();
  work.Done.clear();
  work.Charting.clear();
  work.Busy = false;
  const DropView seams = View;
  View = DropView();
  View.Adder = seams.Adder;
  View.Importer = seams.Importer;
}

void WaitForSongDrops() {
  DropWork& work = Work();
  std::unique_lock lock(work.Lock);
  work.Settled.wait(lock, [&] { return !work.Busy || !work.Thread.joinable(); });
}
