// The game's own stream on the sound server behind SDL's pulseaudio driver, which SDL keeps to
// itself: taken as SDL connects it, and asked at a mix's first write how far the server has played it.
// Internal to platform/sdl; needs libpulse.
#pragma once

// While watching, the playback stream SDL's driver connects is taken for the game's. On the main
// thread, around opening the device; pipeWire: the server is PipeWire's pulse server.
void WatchSoundStream(bool watching, bool pipeWire);
// The game's stream is forgotten, before the device closes or where it did not open. On the main
// thread.
void ForgetSoundStream();
// On the mixing thread after a mix, given the device frames mixed before it: at the mix's first
// write, the server is asked how far it has played the game's stream, one question at a time,
// never waiting. The answer comes on the thread of SDL's libpulse main loop and goes to the sound
// clock (SoundServerPlayed) counted in the device's frames.
void SoundStreamMixed(long long framesBefore);
