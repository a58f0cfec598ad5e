// Opening files that must be regular files: a FIFO, a device or a folder in their place is
// refused at once instead of blocking or being read forever.
#pragma once

// A read-only descriptor of the regular file at path (links followed), or -1.
int OpenRegularFile(const char* path);
