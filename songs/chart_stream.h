// A song's chart file read as text, one line at a time, the way the game has always read it:
// CR LF and LF end lines alike, a lone CR stays in its line, a byte 0x1A ends the input.
#pragma once
#include <string>

// Bounds that keep a hostile file from exhausting memory: the input ends after this many bytes,
// and the bytes of a longer line past the limit are read and dropped.
constexpr long long MaxChartBytes = 16LL * 1024 * 1024;
constexpr size_t MaxChartLineBytes = 64 * 1024;

class ChartInputStream {
 public:
  ChartInputStream() = default;
  ChartInputStream(const ChartInputStream&) = delete;
  ChartInputStream& operator=(const ChartInputStream&) = delete;
  ~ChartInputStream();

  // Opens path for reading; anything but a readable regular file leaves the stream failed.
  void Open(const std::string& path);

  // Reads the next line into line, without its line end. A read that finds no more input fails,
  // and so does every read after it. A failed read empties line only when the read before it
  // ended at a line feed; after a read that met the end of input, or on a file that never
  // opened, line is left as it was.
  bool ReadLine(std::string& line);

  // Whether the last Open found a readable regular file.
  bool Opened() const { return WasOpened; }

 private:
  int NextByte();  // the next byte of the text, or -1 at the end of input
  bool Refill();
  void Close();

  int Fd = -1;
  bool WasOpened = false;
  bool Good = false;
  bool Ended = false;     // the text has ended (end of file, 0x1A or the byte limit)
  long long BytesRead = 0;
  size_t Next = 0;
  size_t Filled = 0;
  char Buffer[16 * 1024];
};
