// The paths dropped on the window, a drop at a time.
#include "platform/dropped_paths.h"

#include <cstring>

#include "platform/platform.h"

void DropPath(DroppedPaths& dropped, std::string path) {
  // Open counts too, so a long unfinished drop can't outgrow the bound; each path read makes room
  // for another.
  if (dropped.Ready.size() + dropped.Open.size() >= static_cast<size_t>(MaxDroppedPaths)) return;
  dropped.Open.push_back(std::move(path));
}

void CompleteDrop(DroppedPaths& dropped) {
  for (std::string& path : dropped.Open) dropped.Ready.push_back(std::move(path));
  dropped.Open.clear();
}

int ReadDroppedPath(DroppedPaths& dropped, char* path, int size) {
  if (!path || size < 1) return -1;
  if (dropped.Ready.empty()) return 0;
  const std::string next = std::move(dropped.Ready.front());
  dropped.Ready.pop_front();
  // The path has left the queue by now, so one too long is dropped and the next call moves on. The
  // terminating NUL needs room: 9 bytes fit a size of 10, not 9.
  if (next.size() >= static_cast<size_t>(size)) return -2;
  std::memcpy(path, next.c_str(), next.size() + 1);
  return static_cast<int>(next.size());
}
