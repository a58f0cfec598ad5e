// Sound on the SDL platform: each song streams from its MP3 file through SDL2_mixer's music,
// one at a time. Where no sound device exists, SDL's dummy driver plays silently, and a song
// lasts its own length on the game's clock.
#include "platform/sdl/sdl_sound.h"

#include <cstring>

#include "platform/platform.h"
#include "platform/platform_arguments.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_lifecycle.h"

namespace {

constexpr int SampleRate = 44100;
constexpr int BufferFrames = 512;  // about 12 ms: low latency

bool OpenAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(SampleRate, MIX_DEFAULT_FORMAT, 2, BufferFrames) == 0) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

// The song's length, asked for once.
long long LengthMs(SoundSlot& slot) {
  if (slot.LengthMs == -2) {
    const double seconds = Mix_MusicDuration(slot.Music);
    slot.LengthMs = seconds > 0 ? static_cast<long long>(seconds * 1000 + 0.5) : -1;
  }
  return slot.LengthMs;
}

}  // namespace

SoundState& SdlSound() { return LastingState<SoundState>(); }

void InitSound() {
  SoundState& s = SdlSound();
  Mix_Init(MIX_INIT_MP3);
  s.AudioOpen = OpenAudio();
  if (!s.AudioOpen) {
    // No sound device: songs still run for their real length, silently.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    s.AudioOpen = OpenAudio();
  }
  if (!s.AudioOpen) SDL_Log("no audio: %s", SDL_GetError());
  // The dummy driver sleeps whole milliseconds a buffer and so runs a few per cent fast: a song
  // would end seconds early and the notes of its last seconds would never be judged.
  const char* driver = SDL_GetCurrentAudioDriver();
  s.SoundClockedByGame = s.AudioOpen && driver && std::strcmp(driver, "dummy") == 0;
}

void EndSound() {
  SoundState& s = SdlSound();
  if (s.AudioOpen) Mix_HaltMusic();
  for (auto& slot : s.Sounds) {
    if (slot->Music) Mix_FreeMusic(slot->Music);  // closes its file too
  }
  s.Sounds.clear();
  s.PlayingSound = 0;
  s.SoundClockedByGame = false;
  if (s.AudioOpen) Mix_CloseAudio();
  s.AudioOpen = false;
  Mix_Quit();
}

// A song streams from its file, so loading it only opens the file and reads the MP3's first
// frames, well under a millisecond. That is done at once, also while loads are asynchronous, so
// that a missing or broken MP3 is -1 from the start: a silent song, which the game plays through,
// rather than a handle dropped later, which it would wait on for good. However many plays
// maxPlays allows, the music plays one song at a time.
int LoadSoundFile(const char* path, int maxPlays, int handle) {
  SoundState& s = SdlSound();
  if (!PlatformUp() || !s.AudioOpen || !path || !SoundLoadTaken(maxPlays, handle)) return -1;
  SDL_RWops* rw = OpenRegularFileStream(path);
  if (!rw) return -1;
  // The music owns the stream from here on, also when it could not be made. Only an MP3 is
  // asked for: left to guess, SDL2_mixer tries decoders that read a whole file that is no MP3.
  Mix_Music* music = Mix_LoadMUSType_RW(rw, MUS_MP3, 1);
  if (!music) return -1;
  s.Sounds.push_back(std::make_unique<SoundSlot>());
  s.Sounds.back()->Music = music;
  s.Sounds.back()->State = SlotState::Ready;
  return MakeHandle(HandleKind::Sound, s.Sounds.size() - 1);
}

int StartSound(int sound, int mode, int fromStart) {
  SoundSlot* slot = ReadySlot(HandleKind::Sound, sound, SdlSound().Sounds);
  if (!slot || !SoundStartTaken(mode, fromStart)) return -1;
  // Starting a song stops the one before it.
  const bool loops = mode == PlayLooped;
  if (Mix_PlayMusic(slot->Music, loops ? -1 : 0) != 0) return -1;
  SoundState& s = SdlSound();
  s.PlayingSound = sound;
  s.SoundStartedAt = GameMilliseconds();
  s.SoundLoops = loops;
  LengthMs(*slot);
  return 0;
}

int StartSoundFrom(int sound, int fromMs) {
  if (fromMs <= 0) return StartSound(sound, PlayOnce, 1);
  SoundSlot* slot = ReadySlot(HandleKind::Sound, sound, SdlSound().Sounds);
  if (!slot) return -1;
  SoundState& s = SdlSound();
  const long long lengthMs = LengthMs(*slot);
  if (lengthMs >= 0 && fromMs >= lengthMs) {
    // From its end or past it: nothing is left to play, and the song before it stops all the same.
    Mix_HaltMusic();
    s.PlayingSound = 0;
    return 0;
  }
  if (Mix_FadeInMusicPos(slot->Music, 0, 0, fromMs / 1000.0) != 0) return -1;
  s.PlayingSound = sound;
  s.SoundStartedAt = GameMilliseconds() - fromMs;  // so it lasts what is left of it
  s.SoundLoops = false;
  return 0;
}

int SoundIsPlaying(int sound) {
  SoundState& s = SdlSound();
  const SoundSlot* slot = ReadySlot(HandleKind::Sound, sound, s.Sounds);
  if (!slot) return -1;
  if (s.PlayingSound != sound) return 0;
  if (s.SoundClockedByGame && !s.SoundLoops && slot->LengthMs >= 0)
    return GameMilliseconds() - s.SoundStartedAt < slot->LengthMs ? 1 : 0;
  return Mix_PlayingMusic() ? 1 : 0;
}

void PauseSound() {
  if (SdlSound().AudioOpen) Mix_PauseMusic();
}

void ResumeSound() {
  if (SdlSound().AudioOpen) Mix_ResumeMusic();
}

int StopSound(int sound) {
  if (!ReadySlot(HandleKind::Sound, sound, SdlSound().Sounds)) return -1;
  SoundState& s = SdlSound();
  if (s.PlayingSound == sound) {
    Mix_HaltMusic();
    s.PlayingSound = 0;
  }
  return 0;
}
