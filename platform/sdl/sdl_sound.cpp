// Sound on the SDL platform: each song streams from its file (MP3, Ogg Vorbis, Opus, FLAC or
// WAV) through SDL2_mixer's music, one at a time. Where no sound device exists, SDL's dummy
// driver plays silently, and a song lasts its own length on the game's clock.
#include "platform/sdl/sdl_sound.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/platform_arguments.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_lasting.h"
#include "platform/sdl/sdl_sound_server.h"
#include "platform/sdl/sdl_sound_stream.h"

namespace {

constexpr int SampleRate = 44100;
// The song's clock counts the game's own buffer, so its size adds no unknown latency; what it
// must do is never run dry. Measured with the other core busy (bench/sound): on PulseAudio 512
// frames ran dry some three times a minute and 1024 (about 23 ms) not once; on PipeWire's pulse
// server 1024 ran dry more than once a minute and 512 (about 12 ms) not once.
constexpr int BufferFrames = 1024;
constexpr int PipeWireBufferFrames = 512;

// Opens the device with the buffer asked of it, or false. Through SDL's pulseaudio driver, the
// game's stream on the server is kept, to be asked how far it has played.
bool OpenAudio(int* bufferFrames) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  const char* driver = SDL_GetCurrentAudioDriver();
  const bool pipeWire = driver && std::strcmp(driver, "pulseaudio") == 0 && SoundServerIsPipeWire();
  *bufferFrames = pipeWire ? PipeWireBufferFrames : BufferFrames;
  WatchSoundStream(true, pipeWire);
  const bool opened = Mix_OpenAudio(SampleRate, MIX_DEFAULT_FORMAT, 2, *bufferFrames) == 0;
  WatchSoundStream(false, pipeWire);
  if (opened) return true;
  ForgetSoundStream();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

// After every mix, on the mixing thread: the frames it handed on (the song's, while it runs), and
// when. Every mix counts, song or not, so the device's pace is known before a song starts; as SDL
// writes it, the server is asked how far it has played.
void CountMixed(void*, Uint8*, int bytes) {
  SoundState& s = SdlSound();
  const double now = SteadyMs();
  long long framesBefore;
  {
    std::lock_guard lock(s.ClockLock);
    if (s.BytesPerFrame <= 0) return;
    framesBefore = s.Clock.DeviceFrames;
    SoundClockMixed(s.Clock, now, bytes / s.BytesPerFrame, s.ClockRunning);
  }
  SoundStreamMixed(framesBefore);
}

// The song's clock starts again fromMs into it, heard from the next mix; or stops.
void RunSoundClock(bool running, double fromMs = 0) {
  SoundState& s = SdlSound();
  std::lock_guard lock(s.ClockLock);
  if (running) StartSoundClock(s.Clock, fromMs);
  s.ClockRunning = running;
}

// The song's clock goes on from where it was moved to, heard from the next mix.
void MoveSoundClockTo(double toMs) {
  SoundState& s = SdlSound();
  std::lock_guard lock(s.ClockLock);
  MoveSoundClock(s.Clock, toMs);
  s.ClockRunning = true;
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

double SteadyMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SoundServerPlayed(double ageMs, long long playedFrames, int rate) {
  SoundState& s = SdlSound();
  const double atMs = SteadyMs() - ageMs;
  std::lock_guard lock(s.ClockLock);
  if (rate == s.Clock.Rate) SoundClockPlayed(s.Clock, atMs, playedFrames);
}

void InitSound() {
  SoundState& s = SdlSound();
  Mix_Init(SongDecoderFlags);
  int bufferFrames = BufferFrames;
  s.AudioOpen = OpenAudio(&bufferFrames);
  if (!s.AudioOpen) {
    // No sound device: songs still run for their real length, silently.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    s.AudioOpen = OpenAudio(&bufferFrames);
  }
  if (!s.AudioOpen) SDL_Log("no audio: %s", SDL_GetError());
  if (s.AudioOpen) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    {
      std::lock_guard lock(s.ClockLock);
      s.Clock = SoundClock{};  // a new device: nothing of the one before
      s.Clock.Rate = rate > 0 ? rate : SampleRate;
      s.Clock.BufferFrames = bufferFrames;  // until the first mix tells what the device granted
      s.BytesPerFrame = SDL_AUDIO_BITSIZE(format) / 8 * channels;
      s.ClockRunning = false;
    }
    // Never under ClockLock: the mixing thread takes it while holding the device's own lock.
    Mix_SetPostMix(CountMixed, nullptr);
  }
  // The dummy driver sleeps whole milliseconds a buffer and so runs a few per cent fast: a song
  // would end seconds early and the notes of its last seconds would never be judged.
  const char* driver = SDL_GetCurrentAudioDriver();
  s.SoundClockedByGame = s.AudioOpen && driver && std::strcmp(driver, "dummy") == 0;
}

void EndSound() {
  SoundState& s = SdlSound();
  if (s.AudioOpen) {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltMusic();
  }
  ForgetSoundStream();
  RunSoundClock(false);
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

// A song streams from its file, so loading it only opens the file and reads its first frames,
// well under a millisecond. That is done at once, also while loads are asynchronous, so that a
// missing or broken file is -1 from the start: a silent song, which the game plays through,
// rather than a handle dropped later, which it would wait on for good. However many plays
// maxPlays allows, the music plays one song at a time.
int LoadSoundFile(const char* path, int maxPlays, int handle) {
  SoundState& s = SdlSound();
  if (!s.AudioOpen || !path || !SoundLoadTaken(maxPlays, handle)) return -1;
  // Each with the decoder its name says: left to guess, SDL2_mixer tries decoders that read a
  // whole file that is none of theirs.
  const SongMusic music = OpenSongMusic(path);
  if (!music.Music) return -1;
  s.Sounds.push_back(std::make_unique<SoundSlot>());
  s.Sounds.back()->Music = music.Music;
  s.Sounds.back()->Wav = music.Wav;
  s.Sounds.back()->State = SlotState::Ready;
  return MakeHandle(HandleKind::Sound, s.Sounds.size() - 1);
}

int StartSound(int sound, int mode, int fromStart) {
  SoundSlot* slot = ReadySlot(HandleKind::Sound, sound, SdlSound().Sounds);
  if (!slot || !SoundStartTaken(mode, fromStart)) return -1;
  // Starting a song stops the one before it.
  const bool loops = mode == PlayLooped;
  // The clock holds while the music changes, so that no mix of the song before counts for it.
  RunSoundClock(false);
  PutWavAt(slot->Wav, 0);
  if (Mix_PlayMusic(slot->Music, loops ? -1 : 0) != 0) return -1;
  RunSoundClock(true, 0);
  SoundState& s = SdlSound();
  s.CantMove = false;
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
    RunSoundClock(false);
    s.PlayingSound = 0;
    return 0;
  }
  RunSoundClock(false);
  PutWavAt(slot->Wav, fromMs / 1000.0);
  if (Mix_FadeInMusicPos(slot->Music, 0, 0, fromMs / 1000.0) != 0) return -1;
  RunSoundClock(true, fromMs);
  s.CantMove = false;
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

// A song standing still is not mixed: its clock holds, and goes on with the first mix after.
void PauseSound() {
  SoundState& s = SdlSound();
  if (!s.AudioOpen) return;
  Mix_PauseMusic();
  std::lock_guard lock(s.ClockLock);
  s.ClockRunning = false;
}

void ResumeSound() {
  SoundState& s = SdlSound();
  if (!s.AudioOpen) return;
  {
    std::lock_guard lock(s.ClockLock);
    s.ClockRunning = s.PlayingSound != 0;
    ResumeSoundClock(s.Clock);
  }
  Mix_ResumeMusic();
}

int StopSound(int sound) {
  if (!ReadySlot(HandleKind::Sound, sound, SdlSound().Sounds)) return -1;
  SoundState& s = SdlSound();
  if (s.PlayingSound == sound) {
    Mix_HaltMusic();
    RunSoundClock(false);
    s.PlayingSound = 0;
  }
  return 0;
}

int DeleteSound(int sound) {
  SoundState& s = SdlSound();
  const int index = SlotIndex(HandleKind::Sound, sound, s.Sounds.size());
  if (index < 0 || s.Sounds[index]->State != SlotState::Ready) return -1;
  if (s.PlayingSound == sound) {
    Mix_HaltMusic();
    RunSoundClock(false);
    s.PlayingSound = 0;
  }
  SoundSlot& slot = *s.Sounds[index];
  Mix_FreeMusic(slot.Music);  // closes its file too
  slot.Music = nullptr;
  slot.State = SlotState::Dropped;
  return 0;
}

// The game's clock and the steady clock differ by the time the game stood still; both are read
// here at one moment.
int KeepSoundInStep(int sound, double songMs) {
  SoundState& s = SdlSound();
  SoundSlot* slot = ReadySlot(HandleKind::Sound, sound, s.Sounds);
  if (!slot || s.PlayingSound != sound || s.SoundLoops ||
      s.SoundClockedByGame || s.CantMove || !std::isfinite(songMs) || !Mix_PlayingMusic())
    return -1;
  const double now = SteadyMs();
  double target;
  {
    std::lock_guard lock(s.ClockLock);
    if (!s.ClockRunning) return -1;
    target = SoundInStepTarget(s.Clock, now, now - songMs, SoundInStepMs);
    if (target < 0) return 0;
  }
  // A song about to end is not moved past its end (a decoder may refuse that); it just ends.
  const long long lengthMs = LengthMs(*slot);
  if (lengthMs > 0 && target >= lengthMs) return 0;
  RunSoundClock(false);
  PutWavAt(slot->Wav, target / 1000.0);
  if (Mix_SetMusicPosition(target / 1000.0) != 0) {
    // A song that can't be moved plays on as it is, no longer kept in step.
    s.CantMove = true;
    return -1;
  }
  MoveSoundClockTo(target);
  return 0;
}

int GetSoundDevice(char* driver, int size, int* rate, int* bufferFrames) {
  SoundState& s = SdlSound();
  const char* name = SDL_GetCurrentAudioDriver();
  if (!s.AudioOpen || !name || !driver || size < 1 || !rate || !bufferFrames) return -1;
  SDL_strlcpy(driver, name, static_cast<size_t>(size));
  std::lock_guard lock(s.ClockLock);
  *rate = s.Clock.Rate;
  *bufferFrames = s.Clock.BufferFrames;
  return 0;
}

int SoundStartHeardAt(int sound) {
  SoundState& s = SdlSound();
  if (!ReadySlot(HandleKind::Sound, sound, s.Sounds) || s.PlayingSound != sound || s.SoundClockedByGame)
    return -1;
  double heardIn;  // ms from now until its start is heard (below 0: heard that long ago)
  {
    std::lock_guard lock(s.ClockLock);
    const double heardFrom = SoundClockStartMs(s.Clock);
    if (heardFrom < 0) return -1;
    // The part playing now is heard from heardFrom: its very start would have been heard that much
    // before.
    heardIn = heardFrom - s.Clock.SegmentSongFrame * 1000.0 / s.Clock.Rate - SteadyMs();
  }
  return static_cast<int>((GameMilliseconds() + static_cast<long long>(std::llround(heardIn))) & 0x7FFFFFFF);
}
