// Raw bytes made printable for the chart tool's output: a file or track name as UTF-8 text, any
// bytes as hex digits. Needs platform/ for UTF-8 and code page 932.
#pragma once
#include <string>

// A file name's bytes as UTF-8 text: as they stand when they are valid UTF-8, else decoded from
// code page 932 (the charts' own encoding, which a name copied from an old game folder keeps).
std::string FileNameText(const std::string& bytes);

// A relative path's bytes as UTF-8 text, each name between its slashes as FileNameText makes it
// (a pack's name and a song's in it may each be in either encoding).
std::string PathText(const std::string& bytes);

// bytes as two lowercase hex digits each, with nothing between: "\x83\x65" is "8365".
std::string HexBytes(const std::string& bytes);
