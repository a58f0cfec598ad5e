// Loading pictures, fonts and songs on the SDL platform: the handles of what is loaded, the files
// it is read from, and the loader threads that do the slow half of a load. Internal to
// platform/sdl; needs SDL2 for its file streams.
#pragma once
#include <SDL2/SDL.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// Handles carry their kind in bits 24 to 27 and the slot index plus one below, so no handle is
// ever 0 and a picture handle is never taken for a sound.
enum class HandleKind { Image = 1, Sound = 2, Font = 3 };

enum class SlotState { Loading, Ready, Dropped };

int MakeHandle(HandleKind kind, size_t index);
// The slot index of a handle of that kind, or -1 when it is not one.
int SlotIndex(HandleKind kind, int handle, size_t tableSize);

// The slot of a handle of that kind that has finished loading, or nullptr. Slots are never moved,
// so loader threads may fill them while the table grows.
template <class Slot>
Slot* ReadySlot(HandleKind kind, int handle, const std::vector<std::unique_ptr<Slot>>& table) {
  const int index = SlotIndex(kind, handle, table.size());
  return index >= 0 && table[index]->State == SlotState::Ready ? table[index].get() : nullptr;
}

// A stream reading the regular file at path (see OpenRegularFile), or nullptr.
SDL_RWops* OpenRegularFileStream(const char* path);

// Runs work (on a loader thread when loading is asynchronous), then finish on the main thread.
void SubmitLoad(std::function<void()> work, std::function<void()> finish);
// Whether the calling thread is one of the loader threads.
bool OnLoaderThread();
// Like SubmitLoad, for work that the game does not wait for at once, in short steps: the loader
// threads take a step only once no other load is pending (all are finished, on the main thread
// too), so that the screen those loads hold back shows first and no load waits behind a step for
// long; they run step after step until one returns true. Counted by PendingIdleLoadCount.
void SubmitIdleLoad(std::function<bool()> step, std::function<void()> finish);
// Runs the main-thread half of every load the loader threads have finished.
void FinishLoads();
// Idle loads submitted and not yet finished on the main thread.
int PendingIdleLoadCount();

// SetAsyncLoading may start the loader threads from here on; each runs threadEnd (if any) last,
// to close what it opened for itself.
void InitLoaders(void (*threadEnd)());
// Stops the loader threads, and no more start until InitLoaders; loads they have finished wait to
// be finished on the main thread.
void JoinLoaders();
// As JoinLoaders, and finishes what they finished; none is pending afterwards.
void EndLoaders();

// Holds the loader threads: they take no more work, and this returns once none is in the middle
// of any. Until ReleaseLoaders, a forked child (SDL's message box) inherits no lock of theirs.
void HoldLoaders();
void ReleaseLoaders();
