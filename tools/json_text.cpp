// The chart tool's JSON printer: its own layout of nlohmann-json documents, with note times in
// their shortest exact form and strings escaped as JSON asks.
#include "tools/json_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

using Json = nlohmann::ordered_json;

// True for an array holding nothing but numbers, which JsonText keeps on one line.
bool IsArrayOfNumbers(const Json& value) {
  return value.is_array() &&
         std::all_of(value.begin(), value.end(), [](const Json& item) { return item.is_number(); });
}

void WriteJson(const Json& value, bool oneLine, int depth, std::string& out) {
  switch (value.type()) {
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: out += JsonTime(value.get<double>()); return;
    case Json::value_t::string: out += JsonString(value.get_ref<const std::string&>()); return;
    case Json::value_t::array:
    case Json::value_t::object: break;
    default: out += "null"; return;
  }
  const bool array = value.is_array();
  if (value.empty()) {
    out += array ? "[]" : "{}";
    return;
  }
  oneLine = oneLine || IsArrayOfNumbers(value);
  const std::string indent = oneLine ? "" : "\n" + std::string(2 * (depth + 1), ' ');
  out += array ? '[' : '{';
  for (auto item = value.begin(); item != value.end(); ++item) {
    out += item == value.begin() ? indent : (oneLine ? ", " : "," + indent);
    if (!array) out += JsonString(item.key()) + ": ";
    WriteJson(*item, oneLine || array, depth + 1, out);
  }
  if (!oneLine) out += "\n" + std::string(2 * depth, ' ');
  out += array ? ']' : '}';
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string JsonTime(double seconds) {
  if (std::isnan(seconds)) return "\"nan\"";
  if (std::isinf(seconds)) return seconds > 0 ? "\"inf\"" : "\"-inf\"";
  // to_chars without a precision gives the shortest digits that read back to the same double,
  // and never depends on the locale.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return std::string(buffer, result.ptr);
}

std::string JsonText(const nlohmann::ordered_json& document) {
  std::string text;
  WriteJson(document, false, 0, text);
  return text + "\n";
}

std::string JsonLine(const nlohmann::ordered_json& value) {
  std::string text;
  WriteJson(value, true, 0, text);
  return text;
}
