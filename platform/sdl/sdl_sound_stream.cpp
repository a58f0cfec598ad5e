// The game's own stream on the sound server. SDL's pulseaudio driver connects its playback stream
// with pa_stream_connect_playback and writes to it with pa_stream_write, both of which the game's
// program defines here and passes on to libpulse's own: so the stream is kept, and the server is
// asked what it did with the game's sound from within SDL's own writes, under the lock SDL holds on
// its libpulse main loop there. Where SDL opens libpulse by itself instead of being linked to it,
// nothing is taken, and the sound clock goes on without the server's word. Needs libpulse and the
// dynamic loader.
#include "platform/sdl/sdl_sound_stream.h"

#include <dlfcn.h>
#include <pulse/pulseaudio.h>

#include <atomic>

#include "platform/sdl/sdl_lasting.h"
#include "platform/sdl/sdl_sound.h"

namespace {

// An answer that has not come within this is given up, and the server asked again.
constexpr double AnswerBoundMs = 200;
// An answer is current at its timestamp; one older than this (clocks set apart) is taken as
// current when it comes.
constexpr pa_usec_t AgeBoundUsec = 50000;

struct StreamState {
  std::atomic<pa_stream*> Stream{nullptr};  // set on the main thread, read on the mixing thread
  std::atomic<bool> Watching{false};
  bool PipeWire = false;      // written before the device opens, read after
  // The latest mix: the mixing thread's alone (SDL mixes and writes on that one thread).
  long long Mixes = 0;          // mixes so far
  long long MixFramesBefore = 0;  // the device frames mixed before the latest
  long long AskedAtMix = 0;     // the mix whose first write last came by
  // The question under way: touched only under SDL's lock on its libpulse main loop, by SDL's
  // writes on the mixing thread and by the answer on the main loop's thread.
  bool Asking = false;
  double AskedAtMs = 0;
  bool Placed = false;        // the stream's write index was known when it was asked
  long long WrittenBefore = 0;  // bytes written to the stream before the mix it was asked after
  long long FramesBefore = 0;   // the device frames mixed before that mix
};

StreamState& State() { return LastingState<StreamState>(); }

// The server's answer, on the thread of SDL's libpulse main loop, under its lock. Every byte SDL
// wrote was mixed, in order, save the silence it writes before the first mix: the bytes written
// before a mix stand at the frames mixed before it, and the bytes the server has played at as many
// frames less. The server plays a
// stream's frames from its read index; PipeWire's pulse server moves that index when a graph
// cycle takes the frames, which are heard at the end of that cycle, one cycle (its minimum
// request) later.
void TakeTiming(pa_stream* stream, int success, void*) {
  StreamState& s = State();
  s.Asking = false;
  if (!success || !s.Placed) return;
  const pa_timing_info* timing = pa_stream_get_timing_info(stream);
  const pa_sample_spec* spec = pa_stream_get_sample_spec(stream);
  if (!timing || !spec || timing->read_index_corrupt || !timing->playing) return;
  const long long frame = static_cast<long long>(pa_frame_size(spec));
  if (frame <= 0) return;
  long long played = s.FramesBefore - (s.WrittenBefore - timing->read_index) / frame;
  if (s.PipeWire) {
    const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream);
    if (attr && attr->minreq != static_cast<uint32_t>(-1)) played -= attr->minreq / frame;
  }
  pa_usec_t age = pa_timeval_age(&timing->timestamp);
  if (age > AgeBoundUsec) age = 0;
  SoundServerPlayed(age / 1000.0, played, static_cast<int>(spec->rate));
}

// At the first write of a mix to the game's stream, on the mixing thread with SDL holding its main
// loop's lock: asks the server how far it has played, one question at a time, never waiting. SDL
// has written every mix before this one whole, so the write index stands at its first frame.
void AskPlayed(StreamState& s, pa_stream* stream) {
  if (s.Mixes == s.AskedAtMix) return;
  s.AskedAtMix = s.Mixes;
  const double nowMs = SteadyMs();
  if (s.Asking && nowMs - s.AskedAtMs < AnswerBoundMs) return;
  // The write index is known once the server has answered once.
  const pa_timing_info* timing = pa_stream_get_timing_info(stream);
  s.Placed = timing && !timing->write_index_corrupt;
  if (s.Placed) {
    s.WrittenBefore = timing->write_index;
    s.FramesBefore = s.MixFramesBefore;
  }
  pa_operation* asked = pa_stream_update_timing_info(stream, TakeTiming, nullptr);
  if (!asked) return;
  pa_operation_unref(asked);
  s.Asking = true;
  s.AskedAtMs = nowMs;
}

}  // namespace

// Called by SDL's pulseaudio driver, on the main thread as it opens the device.
extern "C" int pa_stream_connect_playback(pa_stream* stream, const char* device, const pa_buffer_attr* attr,
                                          pa_stream_flags_t flags, const pa_cvolume* volume, pa_stream* sync) {
  using Connect = int (*)(pa_stream*, const char*, const pa_buffer_attr*, pa_stream_flags_t, const pa_cvolume*,
                          pa_stream*);
  static const auto libpulse = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "pa_stream_connect_playback"));
  if (!libpulse) return -PA_ERR_NOTSUPPORTED;
  const int connected = libpulse(stream, device, attr, flags, volume, sync);
  StreamState& s = State();
  if (connected == 0 && s.Watching) s.Stream = stream;
  return connected;
}

// Called by SDL's pulseaudio driver as it hands the server a mix, piece by piece, on the mixing
// thread with its main loop's lock held.
extern "C" int pa_stream_write(pa_stream* stream, const void* data, size_t bytes, pa_free_cb_t freeData,
                               int64_t offset, pa_seek_mode_t seek) {
  using Write = int (*)(pa_stream*, const void*, size_t, pa_free_cb_t, int64_t, pa_seek_mode_t);
  static const auto libpulse = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "pa_stream_write"));
  if (!libpulse) return -PA_ERR_NOTSUPPORTED;
  StreamState& s = State();
  if (stream && stream == s.Stream) AskPlayed(s, stream);
  return libpulse(stream, data, bytes, freeData, offset, seek);
}

void WatchSoundStream(bool watching, bool pipeWire) {
  StreamState& s = State();
  if (watching) {
    s.Stream = nullptr;
    s.PipeWire = pipeWire;
    s.Asking = false;
  }
  s.Watching = watching;
}

void ForgetSoundStream() { State().Stream = nullptr; }

void SoundStreamMixed(long long framesBefore) {
  StreamState& s = State();
  ++s.Mixes;
  s.MixFramesBefore = framesBefore;
}
