// Opening a song's file with SDL2_mixer: the decoder from the extension, the first bytes of a
// FLAC or WAV file looked at before SDL_mixer reads it, and a WAV's samples read through a stream
// of our own that puts the song exactly where it is moved.
#include "platform/sdl/sdl_sound_file.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/sdl/sdl_loaders.h"

struct WavPlace {
  SDL_RWops* File = nullptr;
  Sint64 DataStart = 0;   // where the samples start in the file
  Sint64 Rate = 0;        // frames a second
  Sint64 FrameBytes = 0;  // as SDL_mixer counts them: channels times whole bytes a sample
  Sint64 Target = 0;      // bytes into the samples where the song is to be put next
  // Bytes past where SDL_mixer reads in the samples that the file is read at, less than a second's:
  // set as SDL_mixer seeks (under its audio lock), read as it reads (under it too).
  Sint64 Shift = 0;
  Sint64 Position = 0;  // where SDL_mixer reads, as it sees the file
};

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

// RIFF WAVE with a format SDL_mixer can play and every sample its data chunk claims in the file:
// where its samples start, their rate and the bytes of a frame, in place.
bool LooksLikeWav(SDL_RWops* rw, WavPlace& place) {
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
      place.Rate = Le32(chunk + 12);
      place.FrameBytes = channels * (Le16(chunk + 22) / 8);
      if (channels < 1 || channels > 8 || place.Rate < 8000 || place.Rate > 384000) return false;
      format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (at + 8 + length > size) return false;  // cut short, or a header that lies
      place.DataStart = at + 8;
      samples = true;
    }
    at += 8 + length;  // as SDL_mixer 2.6.2 walks them: no pad byte after an odd length
  }
  return format && samples;
}

WavPlace& PlaceOf(SDL_RWops* rw) { return *static_cast<WavPlace*>(rw->hidden.unknown.data1); }

Sint64 WavSize(SDL_RWops* rw) { return SDL_RWsize(PlaceOf(rw).File); }

// SDL_mixer seeks a WAV to the whole second before where it is put: the stream makes up the rest.
Sint64 WavSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  WavPlace& p = PlaceOf(rw);
  const Sint64 to = whence == RW_SEEK_SET ? offset
                    : whence == RW_SEEK_CUR ? p.Position + offset
                                            : SDL_RWsize(p.File) + offset;
  if (whence == RW_SEEK_SET) {
    const Sint64 rest = p.Target - (to - p.DataStart);
    p.Shift = to >= p.DataStart && rest >= 0 && rest < p.Rate * p.FrameBytes ? rest : 0;
  }
  const Sint64 shift = to >= p.DataStart ? p.Shift : 0;
  if (SDL_RWseek(p.File, to + shift, RW_SEEK_SET) < 0) return -1;
  return p.Position = to;
}

size_t WavRead(SDL_RWops* rw, void* bytes, size_t size, size_t count) {
  WavPlace& p = PlaceOf(rw);
  if (size == 0) return 0;
  const size_t got = SDL_RWread(p.File, bytes, 1, size * count);
  p.Position += static_cast<Sint64>(got);
  return got / size;
}

size_t WavWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int WavClose(SDL_RWops* rw) {
  WavPlace* p = &PlaceOf(rw);
  const int closed = SDL_RWclose(p->File);
  delete p;
  SDL_FreeRW(rw);
  return closed;
}

// A stream reading file as SDL_mixer's WAV reader sees it, owning it and place.
SDL_RWops* WavStream(SDL_RWops* file, WavPlace* place) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  place->File = file;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->size = WavSize;
  rw->seek = WavSeek;
  rw->read = WavRead;
  rw->write = WavWrite;
  rw->close = WavClose;
  rw->hidden.unknown.data1 = place;
  return rw;
}

}  // namespace

void PutWavAt(WavPlace* place, double seconds) {
  if (place) place->Target = static_cast<Sint64>(seconds * place->Rate) * place->FrameBytes;
}

SongMusic OpenSongMusic(const char* path) {
  const Mix_MusicType type = path ? DecoderOf(path) : MUS_NONE;
  if (type == MUS_NONE) return {};
  SDL_RWops* rw = OpenRegularFileStream(path);
  if (!rw) return {};
  auto* place = type == MUS_WAV ? new WavPlace : nullptr;
  const bool looksRight = (type == MUS_FLAC ? LooksLikeFlac(rw)
                           : place          ? LooksLikeWav(rw, *place)
                                            : true) &&
                          SDL_RWseek(rw, 0, RW_SEEK_SET) == 0;
  SDL_RWops* stream = !looksRight ? nullptr : place ? WavStream(rw, place) : rw;
  if (!stream) {
    delete place;
    SDL_RWclose(rw);
    return {};
  }
  // The music owns the stream from here on, also when it could not be made.
  Mix_Music* music = Mix_LoadMUSType_RW(stream, type, 1);
  return {music, music ? place : nullptr};
}
