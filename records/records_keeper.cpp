// The records keeper: one thread of its own opens the records, reads every chart's best and last
// played time, then saves the queued plays one by one, in order. Everything the screens and the
// thread share sits in one state behind one mutex; the database itself is the thread's alone.
#include "records/records_keeper.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "records/records_db.h"

namespace {

struct QueuedPlay {
  int Ticket = 0;
  PlayRecord Play;
  ChartNotes Notes;
};

struct KeeperState {
  std::mutex Lock;
  std::condition_variable Wake;     // the thread: a play was queued, or stop
  std::condition_variable Settled;  // WaitForRecords: the file was read, or a save ended
  std::thread Thread;
  bool Running = false;   // started and not yet stopped
  bool Stopping = false;  // the thread ends once the queue is empty
  bool Read = false;      // the file has been opened and its charts read (or it failed)
  bool Saving = false;    // a play taken from the queue is being saved
  std::string Notice;
  std::map<std::string, ChartBest> Charts;  // by chart key: the best and the last played
  std::deque<QueuedPlay> Queue;
  std::map<int, SaveState> Outcomes;
  int LastTicket = 0;
};

// Never destroyed: a game that exits without StopRecordsKeeper leaves the thread be.
KeeperState& Keeper() {
  static KeeperState* state = new KeeperState;
  return *state;
}

// Adds to what charts holds of a chart what came after it: its best where it scores higher (of
// equal scores the earlier stays the best), its time where it is not earlier.
void TakeLater(std::map<std::string, ChartBest>& charts, ChartBest later) {
  const std::string key = later.Best.ChartKey;
  const auto known = charts.find(key);
  if (known == charts.end()) {
    charts.emplace(key, std::move(later));
    return;
  }
  if (later.Best.Score > known->second.Best.Score) known->second.Best = std::move(later.Best);
  if (later.LastPlayedAt >= known->second.LastPlayedAt) {
    known->second.LastPlayedAt = std::move(later.LastPlayedAt);
  }
}

void RunKeeper(std::string path) {
  KeeperState& keeper = Keeper();
  RecordsDb records;
  std::string notice;
  if (path.empty()) {
    notice = "korundel: there is no home folder to keep the records in: new plays are not saved";
  } else {
    OpenRecords(records, path, notice);
  }
  if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
  std::map<std::string, ChartBest> charts;
  if (records.Db) {
    for (ChartBest& chart : BestOfEveryChart(records)) {
      const std::string key = chart.Best.ChartKey;
      charts.emplace(key, std::move(chart));
    }
  }
  std::unique_lock lock(keeper.Lock);
  // Plays kept while the file was read came after all it holds: they stay where they beat it.
  // Only they are merged under the lock; the file's charts come in whole.
  for (auto& [key, kept] : keeper.Charts) TakeLater(charts, std::move(kept));
  keeper.Charts.swap(charts);
  keeper.Notice = notice;
  keeper.Read = true;
  keeper.Settled.notify_all();
  for (;;) {
    keeper.Wake.wait(lock, [&] { return !keeper.Queue.empty() || keeper.Stopping; });
    if (keeper.Queue.empty()) break;
    QueuedPlay queued = std::move(keeper.Queue.front());
    keeper.Queue.pop_front();
    keeper.Saving = true;
    lock.unlock();
    std::string error;
    const bool saved = SavePlay(records, queued.Play, queued.Notes, error);
    if (!saved) {
      if (!records.Db) error = "the records can't be opened";
      std::fprintf(stderr, "korundel: the play was not saved to %s: %s\n",
                   path.empty() ? "the records" : path.c_str(), error.c_str());
    }
    lock.lock();
    keeper.Outcomes[queued.Ticket] = saved ? SaveState::Saved : SaveState::NotSaved;
    keeper.Saving = false;
    keeper.Settled.notify_all();
  }
  lock.unlock();
  CloseRecords(records);
}

}  // namespace

void StartRecordsKeeper(const std::string& path) {
  StopRecordsKeeper();
  KeeperState& keeper = Keeper();
  std::lock_guard lock(keeper.Lock);
  keeper.Running = true;
  keeper.Stopping = false;
  keeper.Read = false;
  keeper.Saving = false;
  keeper.Notice.clear();
  keeper.Charts.clear();
  try {
    keeper.Thread = std::thread(RunKeeper, path);
  } catch (const std::system_error& error) {
    keeper.Running = false;
    keeper.Read = true;
    keeper.Notice =
        std::string("korundel: the records can't be read (") + error.what() + "): new plays are not saved";
    std::fprintf(stderr, "%s\n", keeper.Notice.c_str());
  }
}

void StopRecordsKeeper() {
  KeeperState& keeper = Keeper();
  {
    std::lock_guard lock(keeper.Lock);
    if (!keeper.Running) return;
    keeper.Stopping = true;
    keeper.Wake.notify_all();
  }
  keeper.Thread.join();
  std::lock_guard lock(keeper.Lock);
  keeper.Running = false;
  keeper.Stopping = false;
  // Stopped, the keeper knows nothing: a new start reads its file afresh.
  keeper.Charts.clear();
  keeper.Notice.clear();
}

bool KnownBest(const std::string& chartKey, PlayRecord& best) {
  KeeperState& keeper = Keeper();
  std::lock_guard lock(keeper.Lock);
  const auto known = keeper.Charts.find(chartKey);
  if (known == keeper.Charts.end()) return false;
  best = known->second.Best;
  return true;
}

int KnownBestScore(const std::string& chartKey) {
  KeeperState& keeper = Keeper();
  std::lock_guard lock(keeper.Lock);
  const auto known = keeper.Charts.find(chartKey);
  return known == keeper.Charts.end() ? -1 : known->second.Best.Score;
}

std::string KnownLastPlayed(const std::string& chartKey) {
  KeeperState& keeper = Keeper();
  std::lock_guard lock(keeper.Lock);
  const auto known = keeper.Charts.find(chartKey);
  return known == keeper.Charts.end() ? "" : known->second.LastPlayedAt;
}

int KeepPlay(PlayRecord play, ChartNotes notes) {
  if (play.PlayedAt.empty()) play.PlayedAt = PlayedAtNow();
  KeeperState& keeper = Keeper();
  std::lock_guard lock(keeper.Lock);
  const int ticket = ++keeper.LastTicket;
  TakeLater(keeper.Charts, {play, play.PlayedAt});
  if (!keeper.Running || keeper.Stopping) {
    std::fprintf(stderr, "korundel: the play was not saved: the records keeper is not running\n");
    keeper.Outcomes[ticket] = SaveState::NotSaved;
    return ticket;
  }
  keeper.Outcomes[ticket] = SaveState::Pending;
  keeper.Queue.push_back({ticket, std::move(play), std::move(notes)});
  keeper.Wake.notify_all();
  return ticket;
}

SaveState SaveOutcome(int ticket) {
  KeeperState& keeper = Keeper();
  std::lock_guard lock(keeper.Lock);
  const auto outcome = keeper.Outcomes.find(ticket);
  return outcome == keeper.Outcomes.end() ? SaveState::NotSaved : outcome->second;
}

void WaitForRecords() {
  KeeperState& keeper = Keeper();
  std::unique_lock lock(keeper.Lock);
  keeper.Settled.wait(lock, [&] {
    return !keeper.Running || (keeper.Read && keeper.Queue.empty() && !keeper.Saving);
  });
}

std::string RecordsNotice() {
  KeeperState& keeper = Keeper();
  std::lock_guard lock(keeper.Lock);
  return keeper.Notice;
}
