// Thinning an imported chart to each difficulty's density.
#include "charting/midi_density.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>

#include "songs/song_record.h"

namespace {
constexpr double Far = 1e9;  // the distance to no neighbour, in beats
// Added to how crowded a note marked to leave last is: more than any note can be (Far is 2.4e10
// 24ths of a beat).
constexpr long long LastToLeave = 1LL << 40;
}  // namespace

void TargetCounts(int available, double spanSeconds, int counts[3]) {
  const double span = std::max(1.0, spanSeconds);
  auto target = [&](int d) { return std::lround(TargetNotesPerSecond[d] * span); };
  counts[2] = static_cast<int>(std::min<long>({target(2), MaxChartNotes, available}));
  counts[1] = static_cast<int>(std::min<long>(target(1), counts[2] * 3 / 4));
  counts[0] = static_cast<int>(std::min<long>(target(0), counts[1] * 3 / 5));
  for (int d = 0; d < 3; ++d) counts[d] = std::max(1, std::min(counts[d], available));
}

int MetricStrength(double beats) {
  constexpr double Grid[] = {4, 2, 1, 0.5, 0.25};  // bar, half bar, beat, eighth, sixteenth
  for (int i = 0; i < 5; ++i) {
    const double steps = beats / Grid[i];
    if (std::abs(steps - std::round(steps)) * Grid[i] < 1.0 / 96) return 5 - i;
  }
  return 0;
}

std::vector<int> KeepRanks(const std::vector<double>& beats, const std::vector<int>& weights,
                           const std::vector<bool>& lastToLeave) {
  const int n = static_cast<int>(beats.size());
  std::vector<int> previous(n), next(n), ranks(n, 0);
  for (int i = 0; i < n; ++i) {
    previous[i] = i - 1;
    next[i] = i + 1 < n ? i + 1 : -1;
  }
  // How crowded a note is: its distances to its nearer and its farther neighbour, in 24ths of
  // a beat.
  auto units = [](double beats) { return static_cast<long long>(std::llround(std::min(beats, Far) * 24)); };
  auto crowding = [&](int i) {
    const double before = previous[i] >= 0 ? beats[i] - beats[previous[i]] : Far;
    const double after = next[i] >= 0 ? beats[next[i]] - beats[i] : Far;
    return std::pair{units(std::min(before, after)), units(std::max(before, after))};
  };
  // The first leaves: of the notes not marked to leave last, the most crowded; of those the
  // lightest; of those the one whose other side is closest, so that a steady stream loses every
  // other note; of those the first in an order that hops evenly over the song (the index with its
  // bits reversed), so that the notes kept of a kind are spread over the song instead of bunched
  // at one end.
  using Key = std::tuple<long long, int, long long, uint32_t, int>;
  auto key = [&](int i, std::pair<long long, long long> crowded) {
    uint32_t hop = static_cast<uint32_t>(i);
    hop = (hop & 0x55555555) << 1 | (hop >> 1 & 0x55555555);
    hop = (hop & 0x33333333) << 2 | (hop >> 2 & 0x33333333);
    hop = (hop & 0x0F0F0F0F) << 4 | (hop >> 4 & 0x0F0F0F0F);
    hop = (hop & 0x00FF00FF) << 8 | (hop >> 8 & 0x00FF00FF);
    hop = hop << 16 | hop >> 16;
    const bool last = !lastToLeave.empty() && lastToLeave[i];
    return Key{crowded.first + (last ? LastToLeave : 0), weights[i], crowded.second, hop, i};
  };
  std::set<Key> queue;
  std::vector<std::pair<long long, long long>> crowded(n);
  for (int i = 0; i < n; ++i) {
    crowded[i] = crowding(i);
    queue.insert(key(i, crowded[i]));
  }
  for (int rank = n - 1; rank >= 0; --rank) {
    const int i = std::get<4>(*queue.begin());
    queue.erase(queue.begin());
    ranks[i] = rank;
    const int before = previous[i], after = next[i];
    if (before >= 0) next[before] = after;
    if (after >= 0) previous[after] = before;
    for (int j : {before, after}) {
      if (j < 0) continue;
      queue.erase(key(j, crowded[j]));
      crowded[j] = crowding(j);
      queue.insert(key(j, crowded[j]));
    }
  }
  return ranks;
}
