// The records keeper: one thread of its own opens the records, reads every chart's best and last
// played time, then saves the queued plays one by one, in order, and reads a best's replay when
// one is asked for. Everything the screens and the thread share sits in one state behind one
// mutex; the database itself is the thread's alone.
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

// What the keeper knows of a chart: of its best, the score, its lane order and where its replay is.
struct KnownChart {
  long long BestId = 0;  // the best's id in the file; 0 for a best kept in this run
  int BestScore = 0;
  LaneOrder BestLanes = LaneOrder::Off;
  std::string LastPlayedAt;
  PlayReplay KeptReplay;  // a best kept in this run: its replay, at hand
};

// The replay of a best asked for, read by the thread.
struct ReplayAsked {
  int Number = 0;        // counts every ask, so a replay read for one is not taken for the next
  std::string ChartKey;  // "" where none is asked
  long long Id = 0;      // the best's id in the file
  bool Done = false;     // read, or failed
  bool Failed = false;
  PlayReplay Replay;
};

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
  std::map<std::string, KnownChart> Charts;  // by chart key: the best and the last played
  std::deque<QueuedPlay> Queue;
  ReplayAsked Asked;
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
void TakeLater(std::map<std::string, KnownChart>& charts, const std::string& key, KnownChart later) {
  const auto known = charts.find(key);
  if (known == charts.end()) {
    charts.emplace(key, std::move(later));
    return;
  }
  KnownChart& chart = known->second;
  if (later.BestScore > chart.BestScore) {
    chart.BestId = later.BestId;
    chart.BestScore = later.BestScore;
    chart.BestLanes = later.BestLanes;
    chart.KeptReplay = std::move(later.KeptReplay);
  }
  if (later.LastPlayedAt >= chart.LastPlayedAt) chart.LastPlayedAt = std::move(later.LastPlayedAt);
}

// Nothing is asked any more; a read under way is not taken.
void ForgetReplayAsked(KeeperState& keeper) {
  const int number = keeper.Asked.Number + 1;
  keeper.Asked = ReplayAsked();
  keeper.Asked.Number = number;
}

bool ReplayAskedPending(const KeeperState& keeper) {
  return !keeper.Asked.ChartKey.empty() && !keeper.Asked.Done;
}

// Reads the replay asked for; called and returning with the lock held, which it lets go meanwhile.
void ReadReplayAsked(KeeperState& keeper, std::unique_lock<std::mutex>& lock, RecordsDb& records,
                     const std::string& path) {
  const int number = keeper.Asked.Number;
  const long long id = keeper.Asked.Id;
  lock.unlock();
  PlayReplay replay;
  std::string error;
  const bool read = ReplayOfPlay(records, id, replay, error);
  if (!read) {
    std::fprintf(stderr, "korundel: the replay of a best play can't be read from %s: %s\n",
                 path.empty() ? "the records" : path.c_str(), error.c_str());
  }
  lock.lock();
  if (keeper.Asked.Number != number) return;  // another was asked for meanwhile
  keeper.Asked.Done = true;
  keeper.Asked.Failed = !read;
  keeper.Asked.Replay = std::move(replay);
  keeper.Settled.notify_all();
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
  std::map<std::string, KnownChart> charts;
  if (records.Db) {
    // Of each best, its replay stays in the file until it is asked for.
    for (ChartBest& chart : BestOfEveryChart(records)) {
      charts.emplace(std::move(chart.ChartKey),
                     KnownChart{chart.BestId, chart.BestScore, chart.BestLanes, std::move(chart.LastPlayedAt), {}});
    }
  }
  std::unique_lock lock(keeper.Lock);
  // Plays kept while the file was read came after all it holds: they stay where they beat it.
  // Only they are merged under the lock; the file's charts come in whole.
  for (auto& [key, kept] : keeper.Charts) TakeLater(charts, key, std::move(kept));
  keeper.Charts.swap(charts);
  keeper.Notice = notice;
  keeper.Read = true;
  keeper.Settled.notify_all();
  for (;;) {
    keeper.Wake.wait(lock, [&] {
      return ReplayAskedPending(keeper) || !keeper.Queue.empty() || keeper.Stopping;
    });
    // A replay asked for is read first: a player waits to watch it, no one for a save.
    if (ReplayAskedPending(keeper)) {
      ReadReplayAsked(keeper, lock, records, path);
      continue;
    }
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
  ForgetReplayAsked(keeper);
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
  ForgetReplayAsked(keeper);
  keeper.Notice.clear();
}

int KnownBestScore(const std::string& chartKey) {
  KeeperState& keeper = Keeper();
  std::lock_guard lock(keeper.Lock);
  const auto known = keeper.Charts.find(chartKey);
  return known == keeper.Charts.end() ? -1 : known->second.BestScore;
}

LaneOrder KnownBestLanes(const std::string& chartKey) {
  KeeperState& keeper = Keeper();
  std::lock_guard lock(keeper.Lock);
  const auto known = keeper.Charts.find(chartKey);
  return known == keeper.Charts.end() ? LaneOrder::Off : known->second.BestLanes;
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
  TakeLater(keeper.Charts, play.ChartKey,
            {0, play.Score, play.Lanes.Order, play.PlayedAt, {play.Frames, play.Replay, play.Lanes}});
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

ReplayLoad AskBestReplay(const std::string& chartKey, PlayReplay& replay) {
  KeeperState& keeper = Keeper();
  std::lock_guard lock(keeper.Lock);
  const auto known = keeper.Charts.find(chartKey);
  if (known == keeper.Charts.end()) return ReplayLoad::NoBest;
  const KnownChart& chart = known->second;
  if (chart.BestId == 0) {
    replay = chart.KeptReplay;
    return ReplayLoad::Ready;
  }
  ReplayAsked& asked = keeper.Asked;
  if (asked.ChartKey != chartKey || asked.Id != chart.BestId) {
    if (!keeper.Running || keeper.Stopping) {
      std::fprintf(stderr, "korundel: the replay of a best play can't be read: the records keeper is not running\n");
      return ReplayLoad::Failed;
    }
    ForgetReplayAsked(keeper);
    asked.ChartKey = chartKey;
    asked.Id = chart.BestId;
    keeper.Wake.notify_all();
    return ReplayLoad::Loading;
  }
  if (!asked.Done) return ReplayLoad::Loading;
  const bool failed = asked.Failed;
  replay = std::move(asked.Replay);
  ForgetReplayAsked(keeper);  // handed over: a new ask reads it again
  return failed ? ReplayLoad::Failed : ReplayLoad::Ready;
}

void WaitForRecords() {
  KeeperState& keeper = Keeper();
  std::unique_lock lock(keeper.Lock);
  keeper.Settled.wait(lock, [&] {
    return !keeper.Running ||
           (keeper.Read && keeper.Queue.empty() && !keeper.Saving && !ReplayAskedPending(keeper));
  });
}

std::string RecordsNotice() {
  KeeperState& keeper = Keeper();
  std::lock_guard lock(keeper.Lock);
  return keeper.Notice;
}
