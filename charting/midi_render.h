// A MIDI file's sound rendered offline with FluidSynth and a General MIDI SoundFont Debian ships
// (fluid-soundfont-gm), written as FLAC with libsndfile. The render starts at MIDI time 0: a note
// at t seconds of the file is heard at t seconds of the sound. No audio device is opened.
#pragma once
#include <atomic>
#include <string>

// The SoundFont the render plays: FluidR3_GM.sf2, else default-GM.sf2, in /usr/share/sounds/sf2;
// "" where neither is there.
std::string GeneralMidiSoundFont();

// Renders the Standard MIDI File held in midi as 44.1 kHz stereo 16-bit FLAC into fd (open for
// writing, seekable, left open), with a short tail for the last notes to ring out. At most
// maxSeconds of sound. firstSoundMs, when given, gets where the sound first rises above -60 dBFS.
// False, with a one-line reason in error, where no SoundFont, a bad file, a write (full disk) or
// stop (when given and set) cuts it short; what was written to fd is then of no use.
bool RenderMidiSound(const std::string& midi, int fd, double maxSeconds, std::string& error,
                     const std::atomic<bool>* stop = nullptr, double* firstSoundMs = nullptr);
