// Reading a chart file line by line, in bounded memory.
#include "songs/chart_stream.h"

#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

ChartInputStream::~ChartInputStream() { Close(); }

void ChartInputStream::Open(const std::string& path) {
  Close();
  fd_ = OpenRegularFile(path.c_str());
  opened_ = fd_ >= 0;
  good_ = opened_;
  ended_ = !good_;
}

void ChartInputStream::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool ChartInputStream::Refill() {
  if (fd_ < 0 || bytesRead_ >= MaxChartBytes) return false;
  const long long room = MaxChartBytes - bytesRead_;
  const size_t want = room < static_cast<long long>(sizeof buffer_) ? static_cast<size_t>(room)
                                                                    : sizeof buffer_;
  ssize_t got;
  do {
    got = read(fd_, buffer_, want);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    Close();
    return false;
  }
  bytesRead_ += got;
  next_ = 0;
  filled_ = static_cast<size_t>(got);
  return true;
}

int ChartInputStream::NextByte() {
  if (ended_) return -1;
  if (next_ == filled_ && !Refill()) {
    ended_ = true;
    return -1;
  }
  const unsigned char c = static_cast<unsigned char>(buffer_[next_++]);
  if (c == 0x1A) {
    ended_ = true;
    Close();
    return -1;
  }
  if (c == '\r') {
    // CR LF reads as LF; a CR followed by anything else, or by nothing, stays.
    if (next_ == filled_ && !Refill()) return '\r';
    if (buffer_[next_] == '\n') {
      ++next_;
      return '\n';
    }
  }
  return c;
}

bool ChartInputStream::ReadLine(std::string& line) {
  if (!good_) return false;
  line.clear();
  bool tookAny = false;
  for (;;) {
    const int c = NextByte();
    if (c < 0) {
      good_ = false;  // end of input: this read still succeeds if it took a byte
      return tookAny;
    }
    tookAny = true;
    if (c == '\n') return true;
    if (line.size() < MaxChartLineBytes) line += static_cast<char>(c);
  }
}
