// A song's sound read with libsndfile, which decodes MP3 with libmpg123 gapless as the game's
// SDL_mixer does (the same first sample), and Vorbis, Opus and FLAC with the same libraries.
#include "charting/sound_reading.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace {
// Opens a song's sound with libsndfile and hands it out as floats, a block at a time, from
// wherever the last read or seek left it. OpenSongSound has to succeed before a seek or read,
// since those pass the kept handle straight to the library. ReadFrames does the decoding; ReadMono
// averages its channels, and SoundIsHeard runs the whole path on a sound of its own.
SNDFILE* FileOf(const SongSound& sound) { return static_cast<SNDFILE*>(sound.File); }

// The name of the sound's format, or nullptr where the game does not play it.
const char* FormatName(int format) {
  // The container is matched first, and Ogg by its codec too: an Ogg file with another codec
  // leaves both switches and gets nullptr.
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_MPEG: return "MP3";
    case SF_FORMAT_FLAC: return "FLAC";
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX: return "WAV";
    case SF_FORMAT_OGG:
      switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_VORBIS: return "Ogg Vorbis";
        case SF_FORMAT_OPUS: return "Opus";
      }
  }
  return nullptr;
}
}  // namespace

SongSound::~SongSound() {
  if (File) sf_close(FileOf(*this));
}

bool OpenSongSound(const std::string& path, SongSound& sound, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    error = "no sound the game plays (MP3, Ogg Vorbis, Opus, FLAC or WAV): " + std::string(sf_strerror(nullptr));
    return false;
  }
  const char* format = FormatName(info.format);
  if (!format || info.channels < 1 || info.samplerate < 8000 || info.samplerate > 384000) {
    sf_close(file);
    error = format ? "a sound of " + std::to_string(info.channels) + " channels at " +
                         std::to_string(info.samplerate) + " Hz: no song's"
                   : "a sound file of a kind the game does not play: it plays MP3, Ogg Vorbis, Opus, FLAC and WAV";
    return false;
  }
  // Reached only by a file that passed the checks above, so a failed open leaves sound as it was.
  if (sound.File) sf_close(FileOf(sound));
  sound.File = file;
  sound.Rate = info.samplerate;
  sound.Channels = info.channels;
  sound.Frames = info.frames;
  sound.Format = format;
  return true;
}

bool SeekSongSound(SongSound& sound, long long frame) {
  return sf_seek(FileOf(sound), frame, SEEK_SET) == frame;
}

size_t ReadMono(SongSound& sound, float* mono, size_t most) {
  if (sound.Channels == 1) return ReadFrames(sound, mono, most);
  thread_local std::vector<float> frames;
  // Room for every channel of the block, kept per thread so that later calls reuse it; a stereo
  // frame of 0.5 and 0.1 comes out as 0.3.
  frames.resize(most * sound.Channels);
  const size_t read = ReadFrames(sound, frames.data(), most);
  for (size_t i = 0; i < read; ++i) {
    float sum = 0;
    for (int c = 0; c < sound.Channels; ++c) sum += frames[i * sound.Channels + c];
    mono[i] = sum / sound.Channels;
  }
  return read;
}

size_t ReadFrames(SongSound& sound, float* frames, size_t most) {
  const sf_count_t read = sf_readf_float(FileOf(sound), frames, static_cast<sf_count_t>(most));
  // A count below 0 would turn into a huge size_t, so it is given as 0, which ends a caller's
  // loop.
  return read > 0 ? static_cast<size_t>(read) : 0;
}

bool SoundIsHeard(const std::string& path) {
  constexpr float Heard = 0.001f;  // -60 dBFS
  SongSound sound;
  std::string error;
  if (!OpenSongSound(path, sound, error)) return false;
  std::vector<float> block(8192);
  for (size_t read; (read = ReadMono(sound, block.data(), block.size())) > 0;)
    for (size_t i = 0; i < read; ++i)
      if (std::fabs(block[i]) > Heard) return true;
  return false;
}
