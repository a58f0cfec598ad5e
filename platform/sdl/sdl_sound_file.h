// A song's file opened with the decoder its name says: MP3, Ogg Vorbis, Opus, FLAC or WAV.
// Internal to platform/sdl; needs SDL2_mixer.
#pragma once
#include <SDL2/SDL_mixer.h>

// What Mix_Init must load for the decoders songs are opened with (WAV needs none).
constexpr int SongDecoderFlags = MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_OPUS | MIX_INIT_FLAC;

// Where a WAV song lands when it is put somewhere: SDL_mixer 2.6.2 moves a WAV only to the whole
// second at or before where it is asked, so the song's stream, told first where the song is to
// be, reads on from there instead. Owned by the song's stream, freed with its music.
struct WavPlace;

// Tells a WAV song's stream where the song is about to be started or moved to, seconds into it,
// just before it is (Mix_PlayMusic, Mix_FadeInMusicPos, Mix_SetMusicPosition). Nothing for nullptr.
void PutWavAt(WavPlace* place, double seconds);

struct SongMusic {
  Mix_Music* Music = nullptr;
  WavPlace* Wav = nullptr;  // a WAV's only
};

// The music of the regular file at path (see OpenRegularFile), streaming from it, or none. The
// decoder is the one its extension names, letter case aside (.mp3, .ogg, .opus, .flac, .wav),
// never one left to guess; any other name is refused. So is a FLAC or WAV file whose first bytes
// aren't one (a FLAC decoder would search a file of anything for its frames, and SDL_mixer's WAV
// reader trusts every field of the header): a WAV must have one to eight channels at 8 to 384 kHz
// and hold all the samples its header claims.
SongMusic OpenSongMusic(const char* path);
