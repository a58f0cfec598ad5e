// The plain onset baseline of the chart quality benchmark: a chart of a song's strongest onsets
// as aubio's default detector finds them, one note a frame, in lane 5, nothing else.
// Takes import-audio's arguments (import-audio AUDIO --notes B,A,E [--to SECONDS]); needs aubio, libsndfile.
#include <aubio/aubio.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr unsigned Window = 1024;
constexpr unsigned Hop = 256;
// With this delay a chart time is the moment of the song its note is meant to be hit at.
constexpr int DelayMs = 1558;

struct Onset {
  double Seconds;
  double Strength;
};

// Every onset of the file up to toSeconds, with the detection function's value as its strength;
// an empty list when the file can't be read.
std::vector<Onset> OnsetsOf(const char* path, double toSeconds) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (!file) return {};
  aubio_onset_t* onset = new_aubio_onset("default", Window, Hop, info.samplerate);
  aubio_onset_set_threshold(onset, 0.1f);  // many candidates: the strongest are taken after
  aubio_onset_set_minioi_ms(onset, 30);
  fvec_t* in = new_fvec(Hop);
  fvec_t* out = new_fvec(1);
  std::vector<float> frames(static_cast<size_t>(Hop) * info.channels);
  std::vector<Onset> onsets;
  for (sf_count_t read; (read = sf_readf_float(file, frames.data(), Hop)) > 0;) {
    for (unsigned i = 0; i < Hop; ++i) {
      float sum = 0;
      for (int c = 0; c < info.channels && i < read; ++c) sum += frames[i * info.channels + c];
      in->data[i] = i < read ? sum / info.channels : 0;
    }
    aubio_onset_do(onset, in, out);
    if (out->data[0] != 0) {
      const double at = aubio_onset_get_last_s(onset);
      if (toSeconds > 0 && at > toSeconds) break;
      onsets.push_back({at, aubio_onset_get_descriptor(onset)});
    }
  }
  del_fvec(in);
  del_fvec(out);
  del_aubio_onset(onset);
  sf_close(file);
  return onsets;
}

// The count strongest onsets at most one a frame, in time order.
std::vector<double> Strongest(std::vector<Onset> onsets, int count) {
  std::sort(onsets.begin(), onsets.end(), [](const Onset& a, const Onset& b) { return a.Strength > b.Strength; });
  std::vector<double> kept;
  std::vector<long> frames;
  for (const Onset& o : onsets) {
    if (static_cast<int>(kept.size()) == count) break;
    const long frame = std::lround(o.Seconds * 60);
    if (std::find(frames.begin(), frames.end(), frame) != frames.end()) continue;
    frames.push_back(frame);
    kept.push_back(o.Seconds);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != "import-audio") {
    std::fprintf(stderr, "usage: %s import-audio AUDIO [--notes B,A,E] [--to SECONDS]\n", argv[0]);
    return 2;
  }
  int counts[3] = {200, 400, 600};
  double to = 0;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--notes") std::sscanf(argv[i + 1], "%d,%d,%d", &counts[0], &counts[1], &counts[2]);
    if (option == "--to") to = std::atof(argv[i + 1]);
  }
  const std::vector<Onset> onsets = OnsetsOf(argv[2], to);
  if (onsets.empty()) {
    std::fprintf(stderr, "onset_chart: no onsets in %s\n", argv[2]);
    return 1;
  }
  std::printf("onsets\n1 1 1\n%d\n", DelayMs);
  const char* sections[3] = {"BASIC", "ADVANCED", "EXTREME"};
  const double shift = DelayMs / 1000.0 - 93.5 / 60;  // see hit_moments in chart_quality.py
  for (int d = 0; d < 3; ++d) {
    std::printf("%s\n", sections[d]);
    for (double at : Strongest(onsets, counts[d])) std::printf("%.3f,5\n", std::max(0.0, at + shift));
  }
  std::fprintf(stderr, "onset_chart: %zu onsets\n", onsets.size());
  return 0;
}
