// A keysounded chart's sound, mixed into one file: samples read with libsndfile and resampled
// with libsamplerate when first played, freed once they have played their last; the mix made a
// block at a time and put through a look-ahead limiter, written as 16-bit FLAC under a hidden
// name beside the file and only then renamed into place.
#include "charting/keysound_mix.h"

#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/file_writing.h"
#include "platform/regular_file.h"

namespace {

constexpr int Rate = 44100;
constexpr int BlockFrames = 4096;
// No chart's sound is longer: later keysounds are left out.
constexpr double LongestMixSeconds = 60 * 60;
// Of one sample no more is read.
constexpr double LongestSampleSeconds = 10 * 60;
// The samples' sound held at once, at most (about 300 MB): a chart that needs more leaves the
// rest out.
constexpr long long MostHeldFrames = 30LL * 60 * Rate;
// A sample cut by a new note on it fades out over this long, so it ends without a click.
constexpr double FadeSeconds = 0.004;
// The limiter: the mix's peaks kept under Ceiling (-0.3 dBFS), the gain lowered over LookAhead
// before a peak and raised again over Release after it.
constexpr float Ceiling = 0.966f;
constexpr double LookAheadSeconds = 0.005;
constexpr double ReleaseSeconds = 0.25;
// Lines about samples that can't be read, at most; the rest are counted.
constexpr int MostSampleLines = 20;

constexpr int FadeFrames = static_cast<int>(FadeSeconds * Rate);

// One keysound: its frames once read, stereo at Rate, 16 bits as the mix is written.
struct Sample {
  bool Tried = false;
  std::vector<int16_t> Frames;  // interleaved left and right; empty where it can't be read
  int Waiting = 0;            // events still to start it
  int Sounding = 0;           // voices playing it
};

struct Event {
  long long Frame;  // where it starts in the mix
  int Sample;
  double FromMs;    // how far into the sample it starts
};

struct Voice {
  int Sample;
  long long Position;  // in the sample's frames
  int FadeLeft = -1;   // frames left of its fade, or -1
};

// Where name (relative to folder) is read from, or "" with why in problem: names leading out
// of the folder are refused, a name found letter case aside, a missing sound taken as the same
// name's .wav, .ogg or .flac.
std::string SamplePath(const std::string& folder, std::string name, std::string& problem) {
  std::replace(name.begin(), name.end(), '\\', '/');
  bool outside = !name.empty() && (name[0] == '/' || (name.size() >= 2 && name[1] == ':'));
  for (size_t from = 0; from <= name.size() && !outside;) {
    const size_t end = std::min(name.find('/', from), name.size());
    outside = name.compare(from, end - from, "..") == 0;
    from = end + 1;
  }
  if (outside) {
    problem = "leads outside the chart's folder";
    return "";
  }
  auto regular = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  std::string path = FindFile(folder + "/" + name);
  if (!regular(path)) {
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || name.find('/', dot) != std::string::npos ? name : name.substr(0, dot);
    for (const char* extension : {".wav", ".ogg", ".flac"}) {
      const std::string other = FindFile(folder + "/" + stem + extension);
      if (regular(other)) {
        path = other;
        break;
      }
    }
  }
  if (!regular(path)) {
    problem = "no such file";
    return "";
  }
  // A link that leads out of the folder is refused as a name would be.
  std::error_code failed;
  const auto real = std::filesystem::canonical(path, failed);
  const auto base = std::filesystem::canonical(folder, failed);
  if (failed || std::mismatch(base.begin(), base.end(), real.begin(), real.end()).first != base.end()) {
    problem = "leads outside the chart's folder";
    return "";
  }
  return path;
}

void CloseSound(SNDFILE* file) { sf_close(file); }

// Floats of a sound as 16 bits, full scale 32767.
std::vector<int16_t> Pcm(const float* samples, size_t count) {
  std::vector<int16_t> pcm(count);
  for (size_t i = 0; i < count; ++i)
    pcm[i] = static_cast<int16_t>(std::clamp(std::lround(samples[i] * 32767.0), -32767L, 32767L));
  return pcm;
}

// The sound at path as stereo frames at Rate, up to LongestSampleSeconds; false with why in
// problem.
bool ReadSample(const std::string& path, std::vector<int16_t>& frames, std::string& problem) {
  const int fd = OpenRegularFile(path.c_str());
  if (fd < 0) {
    problem = "can't be opened";
    return false;
  }
  struct Closed {
    int Fd;
    ~Closed() { close(Fd); }
  } closed{fd};
  SF_INFO info{};
  std::unique_ptr<SNDFILE, void (*)(SNDFILE*)> file(sf_open_fd(fd, SFM_READ, &info, SF_FALSE), CloseSound);
  if (!file) {
    problem = std::string("no sound: ") + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.channels > 256 || info.samplerate < 1000 || info.samplerate > 768000) {
    problem = "no sound: " + std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) + " Hz";
    return false;
  }
  const sf_count_t most = static_cast<sf_count_t>(LongestSampleSeconds * info.samplerate);
  std::vector<float> stereo, block(static_cast<size_t>(BlockFrames) * info.channels);
  stereo.reserve(static_cast<size_t>(2 * std::clamp<sf_count_t>(info.frames, 0, most)));
  for (sf_count_t read = 0; read < most;) {
    const sf_count_t got = sf_readf_float(file.get(), block.data(), std::min<sf_count_t>(BlockFrames, most - read));
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got; ++i) {
      const float* frame = &block[static_cast<size_t>(i * info.channels)];
      stereo.push_back(frame[0]);
      stereo.push_back(info.channels > 1 ? frame[1] : frame[0]);
    }
    read += got;
  }
  if (info.samplerate == Rate) {
    frames = Pcm(stereo.data(), stereo.size());
    return true;
  }
  const long in = static_cast<long>(stereo.size() / 2);
  const double ratio = double(Rate) / info.samplerate;
  std::vector<float> resampled(static_cast<size_t>(2 * (std::ceil(in * ratio) + 16)));
  SRC_DATA data{};
  data.data_in = stereo.data();
  data.input_frames = in;
  data.data_out = resampled.data();
  data.output_frames = static_cast<long>(resampled.size() / 2);
  data.src_ratio = ratio;
  const int failure = in == 0 ? 0 : src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 2);
  if (failure != 0) {
    problem = std::string("can't be resampled: ") + src_strerror(failure);
    return false;
  }
  frames = Pcm(resampled.data(), static_cast<size_t>(2 * (in == 0 ? 0 : data.output_frames_gen)));
  return true;
}

// The look-ahead limiter. Each frame's gain is at most what keeps it under Ceiling: the least
// such gain over the LookAhead frames after it, averaged over the LookAhead frames before it
// (each of those minima covers this frame, so the average never exceeds it), which lowers the
// gain smoothly before a peak; after one, the gain climbs back at most 1 / Release a frame.
// Frames come out LookAhead frames late; the stream starts and ends with that much silence
// pushed in, which never comes out.
class Limiter {
 public:
  Limiter() : Ahead(static_cast<int>(LookAheadSeconds * Rate)), Minima(Ahead + 1, 1.f), MinimaSum(Ahead + 1) {
    for (int i = 0; i < Ahead; ++i) Push(0, 0, nullptr);
  }
  // Pushes one frame of the mix; a frame that comes out is added to out.
  void Push(float left, float right, std::vector<float>* out) {
    const float peak = std::max(std::abs(left), std::abs(right));
    const float needed = peak > Ceiling ? Ceiling / peak : 1.f;
    while (!Window.empty() && Window.back().second >= needed) Window.pop_back();
    Window.emplace_back(Pushed, needed);
    while (Window.front().first < Pushed - Ahead) Window.pop_front();
    MinimaSum += Window.front().second - Minima[Next];
    Minima[Next] = Window.front().second;
    Next = (Next + 1) % Minima.size();
    Held.push_back({left, right, needed});
    ++Pushed;
    if (static_cast<int>(Held.size()) <= Ahead) return;
    const Frame frame = Held.front();
    Held.pop_front();
    Gain = std::min({static_cast<float>(MinimaSum / Minima.size()), Gain + 1.f / float(ReleaseSeconds * Rate),
                     frame.Needed});
    if (Skip > 0) {
      --Skip;
      return;
    }
    if (out) out->insert(out->end(), {frame.Left * Gain, frame.Right * Gain});
  }
  // The frames still held.
  void Finish(std::vector<float>& out) {
    for (int i = 0; i < Ahead; ++i) Push(0, 0, &out);
  }

 private:
  struct Frame {
    float Left, Right, Needed;
  };
  const int Ahead;
  std::deque<std::pair<long long, float>> Window;  // the least gains over the look-ahead, rising
  std::vector<float> Minima;                       // the last Ahead + 1 of those minima
  double MinimaSum;
  size_t Next = 0;
  std::deque<Frame> Held;
  long long Pushed = 0;
  float Gain = 1;
  int Skip = Ahead;  // the silence pushed in first
};

// A file being written under a hidden name, removed unless it was put in place.
struct Hidden {
  std::string Path;
  int Fd = -1;
  ~Hidden() {
    if (Fd >= 0) close(Fd);
    if (!Path.empty()) unlink(Path.c_str());
  }
};

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

}  // namespace

bool MixKeysounds(const SourceChart& chart, const std::string& chartFolder, const std::string& outPath,
                  const std::atomic<bool>* stop, std::string& error, std::vector<std::string>* report) {
  auto say = [&](const std::string& line) {
    if (report) report->push_back(line);
  };
  const int sampleCount = static_cast<int>(chart.Samples.size());
  std::vector<Sample> samples(chart.Samples.size());
  std::vector<Event> events;
  int late = 0;
  auto add = [&](double ms, int sample, double fromMs) {
    if (sample < 0 || sample >= sampleCount || !std::isfinite(ms) || !std::isfinite(fromMs)) return;
    if (ms >= LongestMixSeconds * 1000) {
      ++late;
      return;
    }
    // One that starts before the mix does is heard from there.
    const long long frame = std::llround(ms * Rate / 1000);
    events.push_back({std::max(0LL, frame), sample, std::max(0.0, fromMs) + std::max(0.0, -ms)});
    ++samples[static_cast<size_t>(sample)].Waiting;
  };
  for (const SourceNote& note : chart.Notes) add(note.Ms, note.Sample, note.SampleFromMs);
  for (const SourceSound& sound : chart.Background) add(sound.Ms, sound.Sample, sound.SampleFromMs);
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.Frame < b.Frame; });
  if (late > 0)
    say(std::to_string(late) + " keysounds after the first " + std::to_string(int(LongestMixSeconds / 60)) +
        " minutes left out");
  if (events.empty()) {
    error = "no keysounds to mix";
    return false;
  }

  Hidden hidden;
  std::string path = FolderOf(outPath) + "/.mixing-XXXXXX.flac";
  hidden.Fd = mkostemps(path.data(), 5, O_CLOEXEC);
  if (hidden.Fd < 0) {
    error = "can't create a file in " + FolderOf(outPath) + ": " + std::strerror(errno);
    return false;
  }
  hidden.Path = path;
  fchmod(hidden.Fd, 0644);
  SF_INFO info{};
  info.samplerate = Rate;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  std::unique_ptr<SNDFILE, void (*)(SNDFILE*)> out(sf_open_fd(hidden.Fd, SFM_WRITE, &info, SF_FALSE), CloseSound);
  if (!out) {
    error = std::string("can't write FLAC: ") + sf_strerror(nullptr);
    return false;
  }

  // Samples are read when first played.
  int unreadable = 0, played = 0;
  long long held = 0;
  auto load = [&](int index) {
    Sample& sample = samples[static_cast<size_t>(index)];
    if (sample.Tried) return;
    sample.Tried = true;
    std::string problem;
    const std::string file = SamplePath(chartFolder, chart.Samples[static_cast<size_t>(index)], problem);
    if (!file.empty() && ReadSample(file, sample.Frames, problem) &&
        held + static_cast<long long>(sample.Frames.size() / 2) > MostHeldFrames) {
      problem = "more sound than a song holds at once";
      sample.Frames = {};
    }
    held += static_cast<long long>(sample.Frames.size() / 2);
    if (!problem.empty() && unreadable++ < MostSampleLines) say(chart.Samples[static_cast<size_t>(index)] + ": " + problem);
  };
  auto release = [&](int index) {
    Sample& sample = samples[static_cast<size_t>(index)];
    if (sample.Waiting > 0 || sample.Sounding > 0) return;
    held -= static_cast<long long>(sample.Frames.size() / 2);
    sample.Frames = {};
  };

  std::vector<Voice> voices;
  std::vector<float> mix(2 * BlockFrames), limited;
  Limiter limiter;
  size_t next = 0;
  auto write = [&]() {
    const std::vector<int16_t> pcm = Pcm(limited.data(), limited.size());
    const sf_count_t frames = static_cast<sf_count_t>(pcm.size() / 2);
    const bool written = sf_writef_short(out.get(), pcm.data(), frames) == frames;
    limited.clear();
    return written;
  };
  for (long long start = 0; next < events.size() || !voices.empty(); start += BlockFrames) {
    if (Stopped(stop)) {
      error = "stopped";
      return false;
    }
    std::fill(mix.begin(), mix.end(), 0.f);
    const long long end = start + BlockFrames;
    for (long long at = start; at < end;) {
      // Every voice up to the next event in the block.
      const long long to = next < events.size() && events[next].Frame < end ? events[next].Frame : end;
      for (size_t v = 0; v < voices.size();) {
        Voice& voice = voices[v];
        const std::vector<int16_t>& frames = samples[static_cast<size_t>(voice.Sample)].Frames;
        const long long length = static_cast<long long>(frames.size() / 2);
        long long i = at;
        for (; i < to && voice.Position < length && voice.FadeLeft != 0; ++i, ++voice.Position) {
          float gain = 1.f / 32767;
          if (voice.FadeLeft > 0) gain *= float(voice.FadeLeft--) / FadeFrames;
          mix[static_cast<size_t>(2 * (i - start))] += gain * frames[static_cast<size_t>(2 * voice.Position)];
          mix[static_cast<size_t>(2 * (i - start) + 1)] += gain * frames[static_cast<size_t>(2 * voice.Position + 1)];
        }
        if (voice.Position >= length || voice.FadeLeft == 0) {
          const int index = voice.Sample;
          voice = voices.back();
          voices.pop_back();
          --samples[static_cast<size_t>(index)].Sounding;
          release(index);
        } else {
          ++v;
        }
      }
      at = to;
      // The events that start here: each cuts what its sample still plays.
      for (; next < events.size() && events[next].Frame == at; ++next) {
        const Event& event = events[next];
        load(event.Sample);
        Sample& sample = samples[static_cast<size_t>(event.Sample)];
        --sample.Waiting;
        for (Voice& voice : voices)
          if (voice.Sample == event.Sample && voice.FadeLeft < 0) voice.FadeLeft = FadeFrames;
        const long long from = std::llround(event.FromMs * Rate / 1000);
        if (from < static_cast<long long>(sample.Frames.size() / 2)) {
          voices.push_back({event.Sample, from});
          ++sample.Sounding;
          ++played;
        } else {
          release(event.Sample);
        }
      }
    }
    for (int i = 0; i < BlockFrames; ++i) limiter.Push(mix[2 * i], mix[2 * i + 1], &limited);
    if (!write()) {
      error = std::string("can't write the sound: ") + sf_strerror(out.get());
      return false;
    }
  }
  limiter.Finish(limited);
  if (unreadable > MostSampleLines)
    say("and " + std::to_string(unreadable - MostSampleLines) + " more samples that can't be read");
  if (played == 0) {
    error = "none of its keysounds can be read";
    return false;
  }
  if (!write() || sf_close(out.release()) != 0 || fsync(hidden.Fd) != 0) {
    error = "can't write the sound in " + FolderOf(outPath);
    return false;
  }
  close(hidden.Fd);
  hidden.Fd = -1;
  const int failure = RenameToNew(hidden.Path, outPath);
  if (failure != 0) {
    error = failure == EEXIST ? outPath + " is there already" : "can't put the sound in place: " + std::string(std::strerror(failure));
    return false;
  }
  hidden.Path.clear();
  FlushFolder(FolderOf(outPath));
  return true;
}
