// The sound server's own latency for the game's stream, asked of the server behind SDL's
// pulseaudio driver (PulseAudio, or PipeWire's pulse server) on a thread of its own. Internal to
// platform/sdl; the game sees only GetSoundServerLatency (platform/platform.h).
#pragma once

// Whether the server behind SDL's pulseaudio driver is PipeWire's pulse server: asked on the
// calling thread, 200 ms at the most; false where it can't be told.
bool SoundServerIsPipeWire();
// Waits for a question under way to end (300 ms at the most); its answer stays. On the main thread.
void FinishSoundServerQuestion();
// As FinishSoundServerQuestion, and forgets the answer: the next GetSoundServerLatency asks anew.
// While the sound is shut down.
void EndSoundServerQuestion();
