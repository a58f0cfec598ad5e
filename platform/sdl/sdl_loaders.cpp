// Loading on the SDL platform: handles, regular file streams, and two loader threads that take
// work from a queue while the main thread finishes what they have done. Needs SDL2 and threads.
#include "platform/sdl/sdl_loaders.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "platform/regular_file.h"
#include "platform/sdl/sdl_lasting.h"

namespace {

constexpr int LoaderThreads = 2;

struct FinishedLoad {
  std::function<void()> Finish;
  bool Idle;  // counted by PendingIdleLoads, not PendingLoads
};

struct LoaderState {
  bool Up = false;  // between InitLoaders and JoinLoaders: the loader threads may start
  void (*ThreadEnd)() = nullptr;
  bool Async = false;
  std::mutex LoadMutex;
  std::condition_variable LoadWake;
  std::deque<std::function<void()>> QueuedWork;  // for the workers
  std::deque<std::function<bool()>> IdleWork;    // for the workers when nothing is queued
  std::deque<FinishedLoad> FinishedLoads;        // for the main thread
  std::vector<std::thread> Workers;
  bool Stopping = false;
  // Held while SDL shows a message box from a forked child: the workers take no work, and the
  // box waits until none is in the middle of any (BusyWorkers, under LoadMutex).
  bool LoadersHeld = false;
  int BusyWorkers = 0;
  bool LoadsPending = false;  // PendingLoads is not 0: idle work waits (under LoadMutex)
  // Counted on the main thread only.
  int PendingLoads = 0;
  int PendingIdleLoads = 0;
};

LoaderState& State() { return LastingState<LoaderState>(); }

thread_local bool onLoaderThread = false;

void WorkerLoop(void (*threadEnd)()) {
  onLoaderThread = true;
  LoaderState& s = State();
  for (;;) {
    std::function<void()> work;
    std::function<bool()> step;
    {
      std::unique_lock lock(s.LoadMutex);
      s.LoadWake.wait(lock, [&] {
        return s.Stopping ||
               (!s.LoadersHeld && (!s.QueuedWork.empty() || (!s.IdleWork.empty() && !s.LoadsPending)));
      });
      if (s.Stopping) break;
      ++s.BusyWorkers;
      if (!s.QueuedWork.empty()) {
        work = std::move(s.QueuedWork.front());
        s.QueuedWork.pop_front();
      } else {
        step = std::move(s.IdleWork.front());
        s.IdleWork.pop_front();
      }
    }
    const bool again = work ? (work(), false) : !step();
    std::lock_guard lock(s.LoadMutex);
    // Not done: the next step waits behind the other idle work, and behind every load.
    if (again) s.IdleWork.push_back(std::move(step));
    if (--s.BusyWorkers == 0) s.LoadWake.notify_all();
  }
  if (threadEnd) threadEnd();
}

}  // namespace

int MakeHandle(HandleKind kind, size_t index) {
  return (static_cast<int>(kind) << 24) | static_cast<int>(index + 1);
}

int SlotIndex(HandleKind kind, int handle, size_t tableSize) {
  if (handle <= 0 || (handle >> 24) != static_cast<int>(kind)) return -1;
  const int index = (handle & 0xFFFFFF) - 1;
  return index >= 0 && static_cast<size_t>(index) < tableSize ? index : -1;
}

SDL_RWops* OpenRegularFileStream(const char* path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
  if (!rw) fclose(file);
  return rw;
}

bool OnLoaderThread() { return onLoaderThread; }

void SubmitLoad(std::function<void()> work, std::function<void()> finish) {
  LoaderState& s = State();
  if (!s.Async || s.Workers.empty()) {
    work();
    finish();
    return;
  }
  ++s.PendingLoads;
  std::lock_guard lock(s.LoadMutex);
  s.LoadsPending = true;
  s.QueuedWork.push_back([work = std::move(work), finish = std::move(finish)]() mutable {
    work();
    LoaderState& state = State();
    std::lock_guard done(state.LoadMutex);
    state.FinishedLoads.push_back({std::move(finish), false});
  });
  s.LoadWake.notify_one();
}

void SubmitIdleLoad(std::function<bool()> step, std::function<void()> finish) {
  LoaderState& s = State();
  if (!s.Async || s.Workers.empty()) {
    while (!step()) {
    }
    finish();
    return;
  }
  ++s.PendingIdleLoads;
  std::lock_guard lock(s.LoadMutex);
  s.IdleWork.push_back([step = std::move(step), finish = std::move(finish)]() mutable {
    if (!step()) return false;
    LoaderState& state = State();
    std::lock_guard done(state.LoadMutex);
    state.FinishedLoads.push_back({std::move(finish), true});
    return true;
  });
  s.LoadWake.notify_one();
}

void FinishLoads() {
  LoaderState& s = State();
  for (;;) {
    FinishedLoad done;
    {
      std::lock_guard lock(s.LoadMutex);
      if (s.FinishedLoads.empty()) return;
      done = std::move(s.FinishedLoads.front());
      s.FinishedLoads.pop_front();
    }
    done.Finish();
    if (done.Idle) {
      --s.PendingIdleLoads;
    } else if (--s.PendingLoads == 0) {
      std::lock_guard lock(s.LoadMutex);
      s.LoadsPending = false;
      s.LoadWake.notify_all();
    }
  }
}

int PendingIdleLoadCount() { return State().PendingIdleLoads; }

void InitLoaders(void (*threadEnd)()) {
  LoaderState& s = State();
  s.Up = true;
  s.ThreadEnd = threadEnd;
}

void JoinLoaders() {
  LoaderState& s = State();
  s.Up = false;
  {
    std::lock_guard lock(s.LoadMutex);
    s.Stopping = true;
    s.QueuedWork.clear();  // never started: their slots stay Loading and are freed as such
    s.IdleWork.clear();
  }
  s.LoadWake.notify_all();
  for (std::thread& t : s.Workers) t.join();
  s.Workers.clear();
}

void EndLoaders() {
  JoinLoaders();
  FinishLoads();
  LoaderState& s = State();
  s.PendingLoads = 0;
  s.PendingIdleLoads = 0;
  s.LoadsPending = false;
}

void HoldLoaders() {
  LoaderState& s = State();
  std::unique_lock lock(s.LoadMutex);
  s.LoadersHeld = true;
  s.LoadWake.wait(lock, [&] { return s.BusyWorkers == 0; });
}

void ReleaseLoaders() {
  LoaderState& s = State();
  {
    std::lock_guard lock(s.LoadMutex);
    s.LoadersHeld = false;
  }
  s.LoadWake.notify_all();
}

int SetAsyncLoading(int on) {
  LoaderState& s = State();
  s.Async = on != 0;
  if (s.Async && s.Up && s.Workers.empty()) {
    s.Stopping = false;
    for (int i = 0; i < LoaderThreads; ++i) s.Workers.emplace_back(WorkerLoop, s.ThreadEnd);
  }
  return 0;
}

int PendingLoadCount() {
  FinishLoads();
  return State().PendingLoads;
}
