// A file known by its content: the SHA-256 (nettle) of its bytes, as song adding tells the same
// sound added twice and the stretch cache names a song's stretched sound.
#pragma once
#include <string>

// SHA-256 of the whole file open at fd, read from its start (the file's offset left as it is),
// as 32 raw bytes; "" where it can't be read.
std::string FileDigest(int fd);
