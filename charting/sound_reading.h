// Reading a song's sound as the game hears it: MP3, Ogg Vorbis, Opus, FLAC or WAV decoded with
// the same libraries and settings as the game's sound (an MP3's encoder delay taken off as it is
// there), mixed to mono or with every channel kept, read a block at a time. Needs libsndfile.
#pragma once
#include <cstddef>
#include <string>

// An open song's sound; closed when it goes. Not copied.
struct SongSound {
  void* File = nullptr;  // libsndfile's
  int Rate = 0;          // frames a second
  int Channels = 0;
  long long Frames = 0;  // as the file says; a file cut short holds fewer
  std::string Format;    // "MP3", "Ogg Vorbis", "Opus", "FLAC" or "WAV"

  SongSound() = default;
  SongSound(const SongSound&) = delete;
  SongSound& operator=(const SongSound&) = delete;
  ~SongSound();
};

// Opens the sound in the file at path, as it is from its first frame. false, with one line in
// error, where it is no sound the game plays (or can't be read).
bool OpenSongSound(const std::string& path, SongSound& sound, std::string& error);

// Moves to frame; false where the sound can't be moved in.
bool SeekSongSound(SongSound& sound, long long frame);

// Reads up to most frames from where the sound is, each the mean of its channels, into mono.
// The frames read: 0 at the end, or where what is left can't be decoded.
size_t ReadMono(SongSound& sound, float* mono, size_t most);

// Reads up to most frames from where the sound is, every channel kept, interleaved into frames
// (room for most * Channels floats). The frames read: 0 at the end, or where what is left can't
// be decoded.
size_t ReadFrames(SongSound& sound, float* frames, size_t most);

// Whether any of the sound at path is heard: a frame louder than -60 dBFS, read until the first
// one. False for a silent file and for one that can't be read.
bool SoundIsHeard(const std::string& path);
