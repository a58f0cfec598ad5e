// The chart tool's output: what the game reads from a chart or a game folder, as JSON, and the
// findings a chart author can act on. Needs the game's chart reader and song listing (songs/), and
// nlohmann-json for the documents it builds.
#pragma once
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "songs/chart_reader.h"
#include "songs/song_record.h"

// text (valid UTF-8) as a JSON string, quotes included; control characters become \u00XX.
std::string JsonString(std::string_view text);

// A note time that reads back to the same double: the shortest such number. JSON has no
// infinities or NaN, so those are the strings "inf", "-inf" and "nan".
std::string JsonTime(double seconds);

// A document as the tool prints it, ending in a line break: two spaces of indent a level, except
// that an array's items and an array of numbers each go on one line, as in
// {"slot": 0, "levels": [1, 2, 3]}. Strings are written as JsonString writes them (any other bytes
// as they are), floating-point numbers as JsonTime, members in the order they were added.
std::string JsonText(const nlohmann::ordered_json& document);

// A file name's bytes as UTF-8 text: as they stand when they are valid UTF-8, else decoded from
// code page 932 (the charts' own encoding, which a name copied from an old game folder keeps).
std::string FileNameText(const std::string& bytes);

// One sentence per finding in a chart the game has read into record, with details of the read:
// the difficulty (for a note) and the file's line it concerns, what goes wrong in play.
std::vector<std::string> ChartWarnings(const SongRecord& record, const ChartReadDetails& details);

// The chart file at path as the game reads it: title, levels, music delay, the notes it keeps
// and the warnings, as one JSON object. A file that can't be opened still gives one.
std::string InspectChartJson(const std::string& path);

// The songs of the game folder in song select's order, at most MaxSongs, as a JSON array. A
// "txt" folder that can't be listed ends the process with the game's message and exit code 1.
std::string ListSongsJson(const std::string& gameFolder);
