// What the records' tests share: a temporary folder per test, plays and charts made up for them,
// a play as one comparable line, and a body run in a child process (a second game, a process
// with less rights or less room).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "records/chart_key.h"
#include "records/play_record.h"
#include "records/replay_code.h"

// A folder of its own under /tmp while it lives (open to every user, for tests that drop to
// another one); everything in it is removed afterwards, read-only parts included.
class RecordsTempFolder {
 public:
  RecordsTempFolder() {
    std::string pattern = "/tmp/korundel-records-XXXXXX";
    if (mkdtemp(pattern.data())) Path = pattern;
    std::filesystem::permissions(Path, std::filesystem::perms::all);
  }
  ~RecordsTempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Path, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(Path, ignored);
  }
  RecordsTempFolder(const RecordsTempFolder&) = delete;
  RecordsTempFolder& operator=(const RecordsTempFolder&) = delete;

  std::string operator/(const std::string& name) const { return Path + "/" + name; }
  const std::string& path() const { return Path; }

 private:
  std::string Path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The notes of a made-up chart: count notes 15 frames apart from frame 120, lanes in turn,
// the first lane chosen by seed so that each seed is another chart.
inline ChartNotes MadeUpNotes(int seed, int count = 8) {
  ChartNotes notes;
  for (int i = 0; i < count; ++i) {
    notes.Frames.push_back(120 + 15 * i);
    notes.Lanes.push_back(1 + (seed + i) % 9);
  }
  return notes;
}

// A finished play of those notes with this score, its replay one tap a note.
inline PlayRecord MadeUpPlay(int seed, int score, const char* playedAt = "2026-12-24T18:30:00Z") {
  const ChartNotes notes = MadeUpNotes(seed);
  std::vector<LaneEvent> events;
  for (size_t i = 0; i < notes.Frames.size(); ++i) {
    events.push_back({notes.Frames[i], notes.Lanes[i], true});
    events.push_back({notes.Frames[i] + 4, notes.Lanes[i], false});
  }
  PlayRecord play;
  play.PlayedAt = playedAt;
  play.ChartKey = ChartKeyOf(notes);
  play.SongFile = "song" + std::to_string(seed) + ".txt";
  play.Title = "Song " + std::to_string(seed);
  play.Difficulty = seed % 3;
  play.Level = 1 + seed % 10;
  play.Score = score;
  play.PerfectCount = 6;
  play.GoodCount = 1;
  play.MissCount = 1;
  play.MaxCombo = 5;
  play.Rank = "B";
  play.SoundOffset = -12;
  play.GameVersion = "0.15.0";
  play.Frames = 400;
  play.Replay = PackReplay(events);
  return play;
}

// A play as one line, every field in it, for one EXPECT_EQ.
inline std::string PlayLine(const PlayRecord& play) {
  std::ostringstream line;
  line << play.Id << "|" << play.PlayedAt << "|" << play.ChartKey << "|" << play.SongFile << "|"
       << play.Title << "|" << play.Difficulty << "|" << play.Level << "|" << play.Score << "|"
       << play.PerfectCount << "|" << play.GoodCount << "|" << play.MissCount << "|"
       << play.MaxCombo << "|" << play.Rank << "|" << play.SoundOffset << "|" << play.GameVersion
       << "|" << play.Frames << "|" << play.Replay.size() << ":" << play.Replay << "|"
       << LaneOrderName(play.Lanes.Order) << ":" << play.Lanes.Seed;
  return line.str();
}

// The scores of plays, in order: "900 500 ...".
inline std::string Scores(const std::vector<PlayRecord>& plays) {
  std::string scores;
  for (const PlayRecord& play : plays) scores += (scores.empty() ? "" : " ") + std::to_string(play.Score);
  return scores;
}

// A body running in a child process; Finish gives what it returned.
struct ChildProcess {
  pid_t Pid = -1;
  int ResultFd = -1;
};

// Starts body in a child process, which ends when it returns: "" for all well, else what went
// wrong.
inline ChildProcess StartInChild(const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const std::string result = body();
    if (write(pipeEnds[1], result.data(), result.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipeEnds[1]);
  if (child < 0) close(pipeEnds[0]);
  return {child, child < 0 ? -1 : pipeEnds[0]};
}

// Waits for the child: what its body returned, or that it crashed.
inline std::string Finish(const ChildProcess& child) {
  if (child.Pid < 0) return "no child process";
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = read(child.ResultFd, buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  close(child.ResultFd);
  int status = 0;
  waitpid(child.Pid, &status, 0);
  if (WIFSIGNALED(status)) result += "the child ended by signal " + std::to_string(WTERMSIG(status));
  return result;
}

inline std::string InChild(const std::function<std::string()>& body) { return Finish(StartInChild(body)); }
