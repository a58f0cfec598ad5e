// FluidSynth driven by hand: its player timed by the synth's own samples, blocks of samples
// pulled with fluid_synth_write_float and handed to libsndfile's FLAC writer.
#include "charting/midi_render.h"

#include <fluidsynth.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int SampleRate = 44100;
// The stop flag, the end of the song and the length limit are looked at once per block, about 93
// ms of sound at 44.1 kHz.
constexpr int BlockFrames = 4096;
// The demo songs' own gain; the writer clips rather than wraps a rare louder peak.
constexpr double Gain = 0.6;
// -60 dBFS: where a note is first heard.
constexpr float HeardLevel = 0.001f;
// After the last event: until this much silence, or at most the longest tail.
constexpr double SilentTailSeconds = 1.0;
constexpr double LongestTailSeconds = 5.0;

// The release function is a template argument, so the deleter holds no state, and unique_ptr
// doesn't call it for a null pointer: a failed creation needs no cleanup.
template <class T, void (*Delete)(T*)>
struct Deleter {
  void operator()(T* p) const { Delete(p); }
};
template <class T, void (*Delete)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Delete>>;

// Deleter takes a function returning void, so the result of sf_close is dropped here; that is
// enough for the early returns, where the render has already failed.
void CloseSound(SNDFILE* file) { sf_close(file); }

// A file that is there but can't be read counts as missing, so the next path is tried.
bool FileExists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

}  // namespace

std::string GeneralMidiSoundFont() {
  for (const char* path : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2"})
    if (FileExists(path)) return path;
  return "";
}

bool RenderMidiSound(const std::string& midi, int fd, double maxSeconds, std::string& error,
                     const std::atomic<bool>* stop, double* firstSoundMs) {
  // FluidSynth's log functions are shared by the whole process, so they are silenced once, however
  // many renders run.
  static std::once_flag quieted;
  std::call_once(quieted, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, nullptr, nullptr);
  });
  const std::string soundFont = GeneralMidiSoundFont();
  if (soundFont.empty()) {
    error = "no General MIDI SoundFont to play it with (install fluid-soundfont-gm)";
    return false;
  }
  // Settings, synth and player are declared in this order because they are destroyed in reverse:
  // the player goes before the synth it drives, and the synth before its settings.
  Owned<fluid_settings_t, delete_fluid_settings> settings(new_fluid_settings());
  if (!settings) {
    error = "FluidSynth could not start";
    return false;
  }
  fluid_settings_setnum(settings.get(), "synth.sample-rate", SampleRate);
  fluid_settings_setnum(settings.get(), "synth.gain", Gain);
  // Song time advances with the samples pulled, not with the clock, so notes keep their places
  // however fast the render runs.
  fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
  fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
  // Only the samples of the instruments the song plays are read from the SoundFont.
  fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
  Owned<fluid_synth_t, delete_fluid_synth> synth(new_fluid_synth(settings.get()));
  if (!synth || fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
    error = "FluidSynth could not load " + soundFont;
    return false;
  }
  Owned<fluid_player_t, delete_fluid_player> player(new_fluid_player(synth.get()));
  if (!player || fluid_player_add_mem(player.get(), midi.data(), midi.size()) != FLUID_OK ||
      fluid_player_play(player.get()) != FLUID_OK) {
    error = "FluidSynth could not play it";
    return false;
  }

  SF_INFO info{};
  info.samplerate = SampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  // The last argument, 0, keeps sf_close from closing fd, which stays the caller's.
  Owned<SNDFILE, CloseSound> out(sf_open_fd(fd, SFM_WRITE, &info, 0));
  if (!out) {
    error = std::string("can't write FLAC: ") + sf_strerror(nullptr);
    return false;
  }
  sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

  std::vector<float> left(BlockFrames), right(BlockFrames), both(2 * BlockFrames);
  const long long mostFrames = static_cast<long long>(maxSeconds * SampleRate);
  long long frames = 0;
  long long firstHeard = -1;
  long long playedTo = -1;  // where the player had sent its last event
  long long lastHeard = 0;
  while (true) {
    if (stop && stop->load()) {
      error = "stopped";
      return false;
    }
    // Set once, at the first block boundary where the player is found finished, so up to a block
    // after its last event.
    if (playedTo < 0 && fluid_player_get_status(player.get()) != FLUID_PLAYER_PLAYING) playedTo = frames;
    // Silence counts only once the player is done, so a long rest within the song doesn't end it.
    // With the last loud frame at 441000, the loop ends at the first block boundary from 485100
    // on, frame 487424. A sound that never fades ends after 5 s.
    if (playedTo >= 0 && (frames - lastHeard >= SilentTailSeconds * SampleRate ||
                          frames - playedTo >= LongestTailSeconds * SampleRate))
      break;
    // Tested after the end of the song, so one that finishes right at the limit still succeeds;
    // the tail counts towards the limit.
    if (frames >= mostFrames) {
      error = "its sound is longer than " + std::to_string(static_cast<long long>(maxSeconds / 60)) +
              " minutes";
      return false;
    }
    if (fluid_synth_write_float(synth.get(), BlockFrames, left.data(), 0, 1, right.data(), 0, 1) != FLUID_OK) {
      error = "FluidSynth could not render it";
      return false;
    }
    for (int i = 0; i < BlockFrames; ++i) {
      both[2 * i] = left[i];
      both[2 * i + 1] = right[i];
      // Either channel is enough for a frame to count as heard.
      if (std::fabs(left[i]) > HeardLevel || std::fabs(right[i]) > HeardLevel) {
        if (firstHeard < 0) firstHeard = frames + i;
        lastHeard = frames + i;
      }
    }
    if (sf_writef_float(out.get(), both.data(), BlockFrames) != BlockFrames) {
      error = std::string("can't write the sound: ") + sf_strerror(out.get());
      return false;
    }
    frames += BlockFrames;
  }
  if (firstHeard < 0) {
    error = "it plays no sound";
    return false;
  }
  // release() gives up ownership first, so the file isn't closed twice. Closing writes what the
  // encoder still holds, so a full disk may show only here.
  if (sf_close(out.release()) != 0) {
    error = "can't finish writing the sound";
    return false;
  }
  if (firstSoundMs) *firstSoundMs = 1000.0 * static_cast<double>(firstHeard) / SampleRate;
  return true;
}
