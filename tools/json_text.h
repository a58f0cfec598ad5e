// The chart tool's JSON as it prints it: strings, note times, and whole documents laid out for a
// reader. Needs nlohmann-json for the documents.
#pragma once
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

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

// A value on one line, as JsonText writes each item of an array: {"slot": 0, "levels": [1, 2, 3]}.
// With no line break after it, for a document printed one item at a time.
std::string JsonLine(const nlohmann::ordered_json& value);
