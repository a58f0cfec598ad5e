// Reading a chart file line by line, in bounded memory.
#include "songs/chart_stream.h"

#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

ChartInputStream::~ChartInputStream() { Close(); }

void ChartInputStream::Open(const std::string& path) {
  Close();
  Fd = OpenRegularFile(path.c_str());
  WasOpened = Fd >= 0;
  Good = WasOpened;
  Ended = !Good;
}

void ChartInputStream::Close() {
  if (Fd >= 0) close(Fd);
  Fd = -1;
}

bool ChartInputStream::Refill() {
  if (Fd < 0 || BytesRead >= MaxChartBytes) return false;
  const long long room = MaxChartBytes - BytesRead;
  const size_t want = room < static_cast<long long>(sizeof Buffer) ? static_cast<size_t>(room)
                                                                    : sizeof Buffer;
  ssize_t got;
  do {
    got = read(Fd, Buffer, want);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    Close();
    return false;
  }
  BytesRead += got;
  Next = 0;
  Filled = static_cast<size_t>(got);
  return true;
}

int ChartInputStream::NextByte() {
  if (Ended) return -1;
  if (Next == Filled && !Refill()) {
    Ended = true;
    return -1;
  }
  const unsigned char c = static_cast<unsigned char>(Buffer[Next++]);
  if (c == 0x1A) {
    Ended = true;
    Close();
    return -1;
  }
  if (c == '\r') {
    // CR LF reads as LF; a CR followed by anything else, or by nothing, stays.
    if (Next == Filled && !Refill()) return '\r';
    if (Buffer[Next] == '\n') {
      ++Next;
      return '\n';
    }
  }
  return c;
}

bool ChartInputStream::ReadLine(std::string& line) {
  if (!Good) return false;
  line.clear();
  bool tookAny = false;
  for (;;) {
    const int c = NextByte();
    if (c < 0) {
      Good = false;  // end of input: this read still succeeds if it took a byte
      return tookAny;
    }
    tookAny = true;
    if (c == '\n') return true;
    if (line.size() < MaxChartLineBytes) line += static_cast<char>(c);
  }
}
