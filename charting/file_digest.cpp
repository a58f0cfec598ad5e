// SHA-256 of a file read a megabyte at a time with pread.
#include "charting/file_digest.h"

#include <nettle/sha2.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

std::string FileDigest(int fd) {
  sha256_ctx context;
  sha256_init(&context);
  std::vector<uint8_t> buffer(1 << 20);
  off_t at = 0;
  while (true) {
    const ssize_t got = pread(fd, buffer.data(), buffer.size(), at);
    // Interrupted before any byte came: at hasn't moved, so the same stretch is read again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return "";
    if (got == 0) break;
    // Reads may come short, so only got bytes are hashed: 1,500,000 bytes can come as 1,048,576,
    // then 451,424.
    sha256_update(&context, static_cast<size_t>(got), buffer.data());
    at += got;
  }
  // An empty file gets here too, so its digest is also 32 bytes, never "".
  std::string digest(SHA256_DIGEST_SIZE, '\0');
  sha256_digest(&context, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(digest.data()));
  return digest;
}
