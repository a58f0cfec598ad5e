// Where a song's sound is: music/NAME with the first extension found of those the game plays,
// in one order for the game, its packs and the chart tool.
#pragma once
#include <array>
#include <string>

// The extensions of a song's sound, in the order they are looked for: MP3, Ogg Vorbis, Opus,
// FLAC, WAV. The platform opens each with the decoder its extension names.
inline constexpr std::array<const char*, 5> SongSoundExtensions = {".mp3", ".ogg", ".opus", ".flac",
                                                                   ".wav"};

// The sound file of the song whose sound is stem + an extension ("music/NAME", or
// "music/PACK/NAME"): the first of SongSoundExtensions that names a regular file as FindFile finds
// it, letter case aside ("NAME.MP3" before "NAME.ogg"); stem + ".mp3" where none does.
std::string FindSongSound(const std::string& stem);
