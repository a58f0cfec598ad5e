// The paths dropped on the window, kept a drop at a time until the game reads them: the one rule
// of ReadDroppedFile that the SDL platform and the recording platform share. Internal to
// platform/; needs nothing.
#pragma once
#include <deque>
#include <string>
#include <vector>

struct DroppedPaths {
  std::deque<std::string> Ready;  // of the drops complete, the oldest first
  std::vector<std::string> Open;  // of the drop under way
};

// One more path of the drop under way; lost where MaxDroppedPaths wait already.
void DropPath(DroppedPaths& dropped, std::string path);
// The drop under way is complete: its paths can be read.
void CompleteDrop(DroppedPaths& dropped);
// ReadDroppedFile once the platform is up (platform.h).
int ReadDroppedPath(DroppedPaths& dropped, char* path, int size);
