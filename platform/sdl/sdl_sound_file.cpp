// Opening a song's file with SDL2_mixer: the decoder from the extension, and the first bytes of a
// FLAC or WAV file looked at before SDL_mixer reads it.
#include "platform/sdl/sdl_sound_file.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/sdl/sdl_loaders.h"

namespace {

constexpr int WavChunksLookedAt = 64;  // before the samples; more is no WAV a program wrote

// The decoder for path's extension, or MUS_NONE.
Mix_MusicType DecoderOf(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return MUS_NONE;
  const std::string extension(path.substr(dot));
  const struct {
    const char* Extension;
    Mix_MusicType Type;
  } decoders[] = {{".mp3", MUS_MP3}, {".ogg", MUS_OGG}, {".opus", MUS_OPUS}, {".flac", MUS_FLAC},
                  {".wav", MUS_WAV}};
  for (const auto& d : decoders) {
    if (SDL_strcasecmp(extension.c_str(), d.Extension) == 0) return d.Type;
  }
  return MUS_NONE;
}

Uint32 Le32(const Uint8* p) { return p[0] | p[1] << 8 | p[2] << 16 | Uint32(p[3]) << 24; }
Uint16 Le16(const Uint8* p) { return static_cast<Uint16>(p[0] | p[1] << 8); }

// Whether count bytes at offset of the stream were read into bytes.
bool ReadAt(SDL_RWops* rw, Sint64 offset, void* bytes, size_t count) {
  return SDL_RWseek(rw, offset, RW_SEEK_SET) == offset && SDL_RWread(rw, bytes, 1, count) == count;
}

// "fLaC", after an ID3v2 tag where there is one (the FLAC decoder passes over it).
bool LooksLikeFlac(SDL_RWops* rw) {
  Uint8 head[10];
  if (!ReadAt(rw, 0, head, sizeof head)) return false;
  Sint64 at = 0;
  if (std::memcmp(head, "ID3", 3) == 0) {
    // The tag's size: four bytes of seven bits, after the ten of its header; a footer may follow.
    at = 10 + (Sint64(head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 |
               (head[9] & 0x7F)) + ((head[5] & 0x10) ? 10 : 0);
  }
  Uint8 marker[4];
  return ReadAt(rw, at, marker, sizeof marker) && std::memcmp(marker, "fLaC", 4) == 0;
}

// RIFF WAVE with a format SDL_mixer can play and every sample its data chunk claims in the file.
bool LooksLikeWav(SDL_RWops* rw) {
  const Sint64 size = SDL_RWsize(rw);
  Uint8 head[12];
  if (size < 0 || !ReadAt(rw, 0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return false;
  bool format = false, samples = false;
  Sint64 at = 12;
  for (int i = 0; i < WavChunksLookedAt && !(format && samples); ++i) {
    Uint8 chunk[8 + 16];
    if (!ReadAt(rw, at, chunk, 8)) return false;
    const Sint64 length = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || !ReadAt(rw, at + 8, chunk + 8, 16)) return false;
      const Uint16 channels = Le16(chunk + 10);
      const Uint32 rate = Le32(chunk + 12);
      if (channels < 1 || channels > 8 || rate < 8000 || rate > 384000) return false;
      format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (at + 8 + length > size) return false;  // cut short, or a header that lies
      samples = true;
    }
    at += 8 + length + (length & 1);  // chunks are padded to an even length
  }
  return format && samples;
}

}  // namespace

Mix_Music* OpenSongMusic(const char* path) {
  const Mix_MusicType type = path ? DecoderOf(path) : MUS_NONE;
  if (type == MUS_NONE) return nullptr;
  SDL_RWops* rw = OpenRegularFileStream(path);
  if (!rw) return nullptr;
  const bool looksRight = type == MUS_FLAC ? LooksLikeFlac(rw)
                          : type == MUS_WAV ? LooksLikeWav(rw)
                                            : true;
  if (!looksRight || SDL_RWseek(rw, 0, RW_SEEK_SET) != 0) {
    SDL_RWclose(rw);
    return nullptr;
  }
  // The music owns the stream from here on, also when it could not be made.
  return Mix_LoadMUSType_RW(rw, type, 1);
}
