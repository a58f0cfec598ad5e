// The sound server's own latency for the game's stream, asked of the server behind SDL's
// pulseaudio driver (PulseAudio, or PipeWire's pulse server) on a thread of its own. Internal to
// platform/sdl; the game sees only GetSoundServerLatency (platform/platform.h).
#pragma once

// Whether the server behind SDL's pulseaudio driver is PipeWire's pulse server: asked on the
// calling thread, 200 ms at the most; false where it can't be told.
bool SoundServerIsPipeWire();
// The sound device opened (soundOpen) or not: GetSoundServerLatency asks only where it did, from
// here on until EndSoundServer.
void InitSoundServer(bool soundOpen);
// Waits for a question under way to end (300 ms at the most); its answer stays. On the main thread.
void FinishSoundServerQuestion();
// As FinishSoundServerQuestion, and forgets the answer: the next question is asked anew, after
// InitSoundServer. Before the sound is shut down.
void EndSoundServer();
