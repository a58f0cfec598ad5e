// The stretcher: the song read a block at a time, through Rubber Band's real-time stretcher (its
// start padded, its start delay and its measured lead cut, so the output is in step from its
// first frame) or libsamplerate, and written a block at a time as 16-bit FLAC with libsndfile,
// never past the length the rate gives.
#include "charting/sound_stretch.h"

#include <fcntl.h>
#include <rubberband/RubberBandStretcher.h>
#include <samplerate.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "charting/sound_reading.h"
#include "songs/practice_part.h"

namespace {

constexpr size_t BlockFrames = 4096;
// Rubber Band takes sample rates up to this.
constexpr int HighestStretchedRate = 192000;

// R3 ("finer"), which keeps a mix's bass and soft onsets clean where R2 smears them; one thread,
// as the stretch runs beside the game; the channels kept together, so a stereo mix keeps its
// centre.
constexpr RubberBand::RubberBandStretcher::Options StretchOptions =
    RubberBand::RubberBandStretcher::OptionProcessRealTime | RubberBand::RubberBandStretcher::OptionEngineFiner |
    RubberBand::RubberBandStretcher::OptionThreadingNever | RubberBand::RubberBandStretcher::OptionChannelsTogether;

// The sound made so far, interleaved, waiting to be written.
using Frames = std::vector<float>;

// Rubber Band fed interleaved blocks. Its first output frames answer the padding put in before
// the song and its lead: they are cut (or silence put first where it runs late), so output frame
// 0 is the song's frame 0.
class KeptPitch {
 public:
  KeptPitch(int sampleRate, int channels, double rate, long lead)
      : Channels(channels), Stretcher(sampleRate, channels, StretchOptions, 1 / rate, 1.0),
        Apart(channels, std::vector<float>(BlockFrames)) {
    Stretcher.setMaxProcessSize(BlockFrames);
    const long skip = static_cast<long>(Stretcher.getStartDelay()) - lead;
    Skip = static_cast<size_t>(std::max(0L, skip));
    Silence = static_cast<size_t>(std::max(0L, -skip));
    for (size_t pad = Stretcher.getPreferredStartPad(); pad > 0;) {
      const size_t now = std::min(pad, BlockFrames);
      for (auto& channel : Apart) std::fill(channel.begin(), channel.end(), 0.f);
      Process(now, false, nullptr);
      pad -= now;
    }
  }
  // Stretches frames of in (the song's, interleaved); last says no more come after them.
  void Feed(const float* in, size_t frames, bool last, Frames& out) {
    out.resize(out.size() + Silence * Channels, 0.f);
    Silence = 0;
    for (size_t i = 0; i < frames; ++i)
      for (int c = 0; c < Channels; ++c) Apart[static_cast<size_t>(c)][i] = in[i * Channels + c];
    Process(frames, last, &out);
  }

 private:
  void Process(size_t frames, bool last, Frames* out) {
    float* pointers[2] = {Apart[0].data(), Apart[Channels - 1].data()};
    Stretcher.process(pointers, frames, last);
    for (int available; (available = Stretcher.available()) > 0;) {
      const size_t got = Stretcher.retrieve(pointers, std::min<size_t>(static_cast<size_t>(available), BlockFrames));
      const size_t cut = std::min(Skip, got);
      Skip -= cut;
      if (out)
        for (size_t i = cut; i < got; ++i)
          for (int c = 0; c < Channels; ++c) out->push_back(Apart[static_cast<size_t>(c)][i]);
      if (got == 0) break;
    }
  }
  const int Channels;
  RubberBand::RubberBandStretcher Stretcher;
  std::vector<std::vector<float>> Apart;  // one channel's block each
  size_t Skip = 0;                        // output frames still to cut
  size_t Silence = 0;                     // silent frames to put first
};

// The first frame from near - 50 ms to near + 50 ms whose millisecond's loudness reaches half the
// loudest millisecond's there.
long OnsetNear(const std::vector<float>& sound, long near, int sampleRate) {
  const long ms = sampleRate / 1000, from = std::max(0L, near - 50 * ms),
             to = std::min(static_cast<long>(sound.size()) - ms, near + 50 * ms);
  std::vector<double> loudness;
  for (long at = from; at < to; ++at) {
    double sum = 0;
    for (long i = at; i < at + ms; ++i) sum += std::fabs(sound[static_cast<size_t>(i)]);
    loudness.push_back(sum);
  }
  if (loudness.empty()) return near;
  const double half = *std::max_element(loudness.begin(), loudness.end()) / 2;
  return from + static_cast<long>(std::find_if(loudness.begin(), loudness.end(), [&](double l) { return l >= half; }) -
                                  loudness.begin());
}

// Where onsets stand in a stretch, as Rubber Band places them: its start delay taken off, R3
// still puts every onset a little early or late by an amount of its rate alone (some 6 ms early
// at 0.5, under 1 ms late at 1.5, the same for clicks, drums and noise). It is measured once a
// stretch: noise bursts at known frames stretched alike, the median of how far each lands from
// its frame over the rate, in output frames (above 0 for early).
long MeasuredLead(int sampleRate, double rate) {
  constexpr int Bursts = 9;
  const long apart = sampleRate * 37 / 100;  // no multiple of any hop, so each burst meets its own phase
  std::vector<float> probe(static_cast<size_t>(apart * (Bursts + 2)));
  unsigned noise = 1;
  for (int b = 1; b <= Bursts; ++b)
    for (long i = 0; i < sampleRate / 50; ++i) {
      noise = noise * 1103515245u + 12345u;
      probe[static_cast<size_t>(b * apart + i)] =
          float(0.6 * std::exp(-60.0 * i / sampleRate) * (((noise >> 16) & 0x7fff) / 16384.0 - 1));
    }
  KeptPitch stretcher(sampleRate, 1, rate, 0);
  Frames out;
  for (size_t at = 0; at < probe.size(); at += BlockFrames) {
    const size_t frames = std::min(BlockFrames, probe.size() - at);
    stretcher.Feed(probe.data() + at, frames, at + frames >= probe.size(), out);
  }
  std::vector<long> leads;
  for (int b = 1; b <= Bursts; ++b) {
    const long expected = std::lround(OnsetNear(probe, b * apart, sampleRate) / rate);
    leads.push_back(expected - OnsetNear(out, expected, sampleRate));
  }
  std::nth_element(leads.begin(), leads.begin() + Bursts / 2, leads.end());
  return leads[Bursts / 2];
}

// libsamplerate, the output played at the song's sample rate: slower and lower below 1.
class MovedPitch {
 public:
  MovedPitch(int channels, double rate)
      : Channels(channels), Ratio(1 / rate), Room(static_cast<size_t>(channels) * (BlockFrames * 2 + 64)) {
    int failure = 0;
    State.reset(src_new(SRC_SINC_FASTEST, channels, &failure));
  }
  bool Ready() const { return State != nullptr; }
  void Feed(const float* in, size_t frames, bool last, Frames& out) {
    SRC_DATA data{};
    data.src_ratio = Ratio;
    data.end_of_input = last ? 1 : 0;
    for (;;) {
      data.data_in = in;
      data.input_frames = static_cast<long>(frames);
      data.data_out = Room.data();
      data.output_frames = static_cast<long>(Room.size() / Channels);
      if (src_process(State.get(), &data) != 0) return;
      out.insert(out.end(), Room.begin(), Room.begin() + data.output_frames_gen * Channels);
      in += data.input_frames_used * Channels;
      frames -= static_cast<size_t>(data.input_frames_used);
      if (frames == 0 && (!last || data.output_frames_gen == 0)) return;
    }
  }

 private:
  struct Deleter {
    void operator()(SRC_STATE* state) const { src_delete(state); }
  };
  const int Channels;
  const double Ratio;
  std::vector<float> Room;  // for what one call makes
  std::unique_ptr<SRC_STATE, Deleter> State;
};

// The file being written, removed unless it was finished.
struct Written {
  std::string Path;
  int Fd = -1;
  SNDFILE* File = nullptr;
  bool Done = false;
  ~Written() {
    if (File) sf_close(File);
    if (Fd >= 0) close(Fd);
    if (!Done && !Path.empty()) unlink(Path.c_str());
  }
};

std::string WriteFailure(const std::string& path, int error) {
  return "can't write the stretched sound to " + path + ": " +
         (error == ENOSPC ? std::string("no room left on the disk") : std::strerror(error));
}

}  // namespace

bool StretchSound(const std::string& songPath, double rate, bool keepPitch, const std::string& outPath,
                  const StretchProgress& progress, const std::atomic<bool>* stop, std::string& error) {
  if (!IsPracticeRate(rate)) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", rate);
    error = std::string("a rate of ") + shown + ": the rates are 0.5 to 1.5 in steps of 0.05";
    return false;
  }
  SongSound sound;
  if (!OpenSongSound(songPath, sound, error)) {
    error = "the song's sound can't be read: " + error;
    return false;
  }
  if (!SoundIsHeard(songPath)) {
    error = "the song's sound is silent or can't be read";
    return false;
  }
  if (keepPitch && sound.Rate > HighestStretchedRate) {
    error = "a song at " + std::to_string(sound.Rate) + " Hz can't be stretched: at most " +
            std::to_string(HighestStretchedRate);
    return false;
  }
  const int channels = std::min(sound.Channels, 2);
  // At 1 the song's own frames are written as they are, either way.
  const bool asItIs = std::fabs(rate - 1) < 1e-9;
  std::unique_ptr<KeptPitch> kept;
  std::unique_ptr<MovedPitch> moved;
  if (!asItIs && keepPitch) {
    kept = std::make_unique<KeptPitch>(sound.Rate, channels, rate, MeasuredLead(sound.Rate, rate));
  } else if (!asItIs) {
    moved = std::make_unique<MovedPitch>(channels, rate);
    if (!moved->Ready()) {
      error = "the resampler can't start";
      return false;
    }
  }

  Written out;
  out.Fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out.Fd < 0) {
    error = WriteFailure(outPath, errno);
    return false;
  }
  out.Path = outPath;
  SF_INFO info{};
  info.samplerate = sound.Rate;
  info.channels = channels;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  out.File = sf_open_fd(out.Fd, SFM_WRITE, &info, SF_FALSE);
  if (!out.File) {
    error = std::string("can't write FLAC: ") + sf_strerror(nullptr);
    return false;
  }
  sf_command(out.File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  double fastest = 0;  // the cache's file is written once and read once a play: time counts more than size
  sf_command(out.File, SFC_SET_COMPRESSION_LEVEL, &fastest, sizeof fastest);

  // Frames are written up to the length the song read so far gives, so the file never runs past
  // the song's at the end.
  Frames made;
  long long read = 0, written = 0;
  auto write = [&](long long upTo) {
    const long long now = std::min<long long>(upTo - written, static_cast<long long>(made.size()) / channels);
    if (now <= 0) return true;
    errno = 0;
    if (sf_writef_float(out.File, made.data(), now) != now) {
      error = WriteFailure(outPath, errno ? errno : EIO);
      return false;
    }
    made.erase(made.begin(), made.begin() + now * channels);
    written += now;
    return true;
  };
  auto feed = [&](const float* in, size_t frames, bool last) {
    if (kept) kept->Feed(in, frames, last, made);
    else if (moved) moved->Feed(in, frames, last, made);
    else made.insert(made.end(), in, in + frames * channels);
  };
  std::vector<float> block(BlockFrames * static_cast<size_t>(sound.Channels)), picked(BlockFrames * channels);
  for (size_t got; (got = ReadFrames(sound, block.data(), BlockFrames)) > 0;) {
    if (stop && stop->load()) {
      error = "stopped";
      return false;
    }
    for (size_t i = 0; i < got; ++i)
      for (int c = 0; c < channels; ++c) picked[i * channels + c] = block[i * sound.Channels + c];
    feed(picked.data(), got, false);
    read += static_cast<long long>(got);
    if (!write(std::llround(read / rate))) return false;
    if (progress) progress(std::min(0.99, double(read) / std::max(1LL, sound.Frames)));
  }
  feed(nullptr, 0, true);
  const long long length = std::llround(read / rate);
  made.resize(std::max(made.size(), static_cast<size_t>((length - written) * channels)), 0.f);
  if (!write(length)) return false;
  const int closed = sf_close(out.File);
  out.File = nullptr;
  if (closed != 0 || fsync(out.Fd) != 0) {
    error = WriteFailure(outPath, errno ? errno : EIO);
    return false;
  }
  out.Done = true;
  if (progress) progress(1);
  return true;
}
