// Scaling the screen into the window on the CPU. A software-drawn frame spends most of its time
// here at fullscreen sizes, so the blends are plain byte loops the compiler vectorises (this file
// is built with -O3): a row is first widened, each screen row once, and the window's rows are
// blends of two widened rows.
#include "platform/sdl/screen_scaler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Blend weights have 7 bits: 0 takes a, 128 takes b.
constexpr int WeightOne = 128;

// Where a window pixel's centre falls between two screen pixels: the first of them and the
// weight of the second. Centres outside the screen's outer pixel centres take that outer pixel.
struct Tap {
  int First;
  int Weight;
};

Tap TapFor(int i, int from, int to) {
  if (from <= 1) return {0, 0};
  // (i + 0.5) * from / to - 0.5, in 128ths.
  const long long at = ((2LL * i + 1) * from * WeightOne - static_cast<long long>(to) * WeightOne) / (2LL * to);
  if (at <= 0) return {0, 0};
  const int first = static_cast<int>(at / WeightOne);
  if (first >= from - 1) return {from - 2, WeightOne};
  return {first, static_cast<int>(at % WeightOne)};
}

// out[i] = a[i] blended towards b[i] by weight[i] (bytes).
void BlendBytes(uint8_t* __restrict out, const uint8_t* __restrict a, const uint8_t* __restrict b,
                const uint8_t* __restrict weight, int count) {
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<uint8_t>((a[i] * (WeightOne - weight[i]) + b[i] * weight[i] + WeightOne / 2) >> 7);
}

// out[i] = a[i] blended towards b[i] by one weight.
void BlendBytesBy(uint8_t* __restrict out, const uint8_t* __restrict a, const uint8_t* __restrict b,
                  int weight, int count) {
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<uint8_t>((a[i] * (WeightOne - weight) + b[i] * weight + WeightOne / 2) >> 7);
}

const uint32_t* Row(const SDL_Surface* surface, int y) {
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
}

uint32_t* Row(SDL_Surface* surface, int y, int x) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch) + x;
}

// The column taps of one window width, kept while the width stays.
struct Columns {
  int From = 0;
  int To = 0;
  std::vector<int> First;
  std::vector<uint8_t> Weights;  // four bytes per pixel, the same weight in each
};

const Columns& ColumnsFor(int from, int to) {
  static Columns columns;
  if (columns.From == from && columns.To == to) return columns;
  columns.From = from;
  columns.To = to;
  columns.First.resize(to);
  columns.Weights.resize(4 * static_cast<size_t>(to));
  for (int x = 0; x < to; ++x) {
    const Tap tap = TapFor(x, from, to);
    columns.First[x] = tap.First;
    std::memset(&columns.Weights[4 * static_cast<size_t>(x)], tap.Weight, 4);
  }
  return columns;
}

}  // namespace

void ScaleSmooth(const SDL_Surface* screen, SDL_Surface* window, const SDL_Rect& to, int untilRow) {
  const int w = screen->w;
  const int h = screen->h;
  const int rows = std::min(to.h, untilRow - to.y);
  if (to.w == w && to.h == h) {
    for (int y = 0; y < rows; ++y) std::memcpy(Row(window, to.y + y, to.x), Row(screen, y), 4 * static_cast<size_t>(w));
    return;
  }
  const Columns& columns = ColumnsFor(w, to.w);
  // The two widened screen rows the current window row blends, by screen row.
  static std::vector<uint32_t> left, right, widened[2];
  left.resize(to.w);
  right.resize(to.w);
  int widenedRow[2] = {-1, -1};
  for (int k = 0; k < 2; ++k) widened[k].resize(to.w);
  const int second = w > 1 ? 1 : 0;
  auto widen = [&](int y) -> const uint8_t* {
    const int slot = y & 1;
    if (widenedRow[slot] != y) {
      const uint32_t* from = Row(screen, y);
      for (int x = 0; x < to.w; ++x) {
        left[x] = from[columns.First[x]];
        right[x] = from[columns.First[x] + second];
      }
      BlendBytes(reinterpret_cast<uint8_t*>(widened[slot].data()), reinterpret_cast<const uint8_t*>(left.data()),
                 reinterpret_cast<const uint8_t*>(right.data()), columns.Weights.data(), 4 * to.w);
      widenedRow[slot] = y;
    }
    return reinterpret_cast<const uint8_t*>(widened[slot].data());
  };
  for (int y = 0; y < rows; ++y) {
    const Tap tap = TapFor(y, h, to.h);
    const uint8_t* a = widen(tap.First);
    const uint8_t* b = widen(tap.First + (h > 1 ? 1 : 0));
    BlendBytesBy(reinterpret_cast<uint8_t*>(Row(window, to.y + y, to.x)), a, b, tap.Weight, 4 * to.w);
  }
}

void ScaleSharp(const SDL_Surface* screen, SDL_Surface* window, const SDL_Rect& to, int untilRow) {
  const int w = screen->w;
  const int h = screen->h;
  const int rows = std::min(to.h, untilRow - to.y);
  static std::vector<int> column;
  column.resize(to.w);
  for (int x = 0; x < to.w; ++x) column[x] = static_cast<int>((2LL * x + 1) * w / (2LL * to.w));
  int previous = -1;
  for (int y = 0; y < rows; ++y) {
    const int row = static_cast<int>((2LL * y + 1) * h / (2LL * to.h));
    uint32_t* out = Row(window, to.y + y, to.x);
    if (row == previous) {
      std::memcpy(out, Row(window, to.y + y - 1, to.x), 4 * static_cast<size_t>(to.w));
      continue;
    }
    const uint32_t* from = Row(screen, row);
    for (int x = 0; x < to.w; ++x) out[x] = from[column[x]];
    previous = row;
  }
}
