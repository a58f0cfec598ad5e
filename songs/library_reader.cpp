// The library's reading thread: it reads one chart at a time and queues what it found, checking
// between charts whether it is to stop.
#include "songs/library_reader.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "songs/chart_keys.h"
#include "songs/chart_reader.h"

namespace {

// Reads charts on one background thread and hands the results over through a single shared state.
// The thread appends a header to Read as each chart is done, and TakeReadCharts empties that list
// on the caller's side. Lock guards the flags and Read, but the thread reads each chart without
// it, so taking need not wait for a file. A new start first stops and joins the old thread.
struct ReaderState {
  std::mutex Lock;
  std::condition_variable Settled;  // the reading ended
  std::thread Thread;
  bool Stopping = false;
  bool Reading = false;  // the thread has charts left to read
  std::vector<ReadChartHeader> Read;  // read, not yet taken
};

// Never destroyed: a game that exits without StopReadingLibrary leaves the thread be.
ReaderState& Reader() {
  static ReaderState* state = new ReaderState;
  return *state;
}

using BaseNames = std::shared_ptr<const std::vector<std::string>>;

void ReadLibrary(BaseNames baseNames, int firstSong) {
  ReaderState& reader = Reader();
  for (size_t song = 0; song < baseNames->size(); ++song) {
    {
      // Let go before the chart is read, so that Stopping can be set meanwhile; a stop then waits
      // for one chart at most.
      std::lock_guard lock(reader.Lock);
      if (reader.Stopping) break;
    }
    ReadChartHeader header = ReadLibraryChart(firstSong + static_cast<int>(song), (*baseNames)[song]);
    std::lock_guard lock(reader.Lock);
    reader.Read.push_back(std::move(header));
  }
  std::lock_guard lock(reader.Lock);
  // Reached after a stop as well as after the last chart, so a waiter wakes either way.
  reader.Reading = false;
  reader.Settled.notify_all();
}

}  // namespace

ReadChartHeader ReadLibraryChart(int song, const std::string& baseName) {
  SongRecord record;
  record.BaseName = baseName;
  ReadChart(record);
  ReadChartHeader header;
  header.Song = song;
  header.Chart = record.Chart;
  header.Title = std::move(record.Title);
  for (int d = Basic; d <= Extreme; ++d) header.Levels[d] = record.Levels[d];
  // The title has been moved out by now; the keys need only the note counts, times and lanes.
  MakeChartKeys(record);
  for (int d = Basic; d <= Extreme; ++d) header.ChartKeys[d] = std::move(record.ChartKeys[d]);
  return header;
}

void StartReadingLibrary(std::vector<std::string> baseNames, int firstSong) {
  // Must come before the lock below, since it takes the same mutex, and assigning to a thread
  // still joinable would end the program.
  StopReadingLibrary();
  ReaderState& reader = Reader();
  std::lock_guard lock(reader.Lock);
  reader.Stopping = false;
  reader.Read.clear();
  reader.Reading = !baseNames.empty();
  if (!reader.Reading) return;
  // Shared so that the names outlive this call for the thread, yet are still here to read from if
  // starting it throws.
  const BaseNames names = std::make_shared<const std::vector<std::string>>(std::move(baseNames));
  try {
    reader.Thread = std::thread(ReadLibrary, names, firstSong);
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "korundel: no thread to read the songs on (%s): they are read now\n", error.what());
    for (size_t song = 0; song < names->size(); ++song)
      reader.Read.push_back(ReadLibraryChart(firstSong + static_cast<int>(song), (*names)[song]));
    reader.Reading = false;
  }
}

std::vector<ReadChartHeader> TakeReadCharts() {
  ReaderState& reader = Reader();
  std::vector<ReadChartHeader> taken;
  std::lock_guard lock(reader.Lock);
  taken.swap(reader.Read);
  return taken;
}

void WaitForLibraryReading() {
  ReaderState& reader = Reader();
  std::unique_lock lock(reader.Lock);
  reader.Settled.wait(lock, [&] { return !reader.Reading; });
}

void StopReadingLibrary() {
  ReaderState& reader = Reader();
  {
    std::lock_guard lock(reader.Lock);
    // A thread that has finished by itself stays joinable, so it is joined here too.
    if (!reader.Thread.joinable()) return;
    reader.Stopping = true;
  }
  // Joined without the lock: the thread needs it to see Stopping and to finish, and would
  // otherwise wait forever.
  reader.Thread.join();
  std::lock_guard lock(reader.Lock);
  reader.Reading = false;
  reader.Read.clear();
}
