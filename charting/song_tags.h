// A song's title from its audio file's tags (TagLib): "Artist - Title", or the title alone.
// Safe to call on any file, from any thread.
#pragma once
#include <string>

// The title the tags of the audio file at path give, made safe by SafeTitle (one line of valid
// UTF-8, at most 200 bytes); "" where they give none or can't be read. TagLib picks the tag
// reader by path's extension.
std::string TitleFromTags(const std::string& path);
