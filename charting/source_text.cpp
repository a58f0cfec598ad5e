// Lines, numbers and text of other games' charts, and the checks every chart read ends with.
#include "charting/source_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/cp932.h"
#include "platform/utf8.h"

// Cuts raw bytes into lines without copying them, parses numbers so that a failed read leaves the
// caller's value alone, and settles a finished chart into one fixed order. The lines are views
// into the bytes given, which must outlive them. ParseWhole takes its number from ParseNumber, and
// both go through TrimSpace. OnlySourceChart runs FinishSourceChart before it looks for notes;
// SourceChartFault tests the same order and limits without changing the chart.
SourceLines::SourceLines(std::string_view bytes) : Rest(bytes) {
  if (Rest.substr(0, 3) == "\xEF\xBB\xBF") Rest.remove_prefix(3);
}

bool SourceLines::Next(std::string_view& line) {
  // A newline at the very end gives no empty line after it: "a\n" is one line, "a\n\nb" three.
  if (Rest.empty()) return false;
  const size_t end = Rest.find('\n');
  line = Rest.substr(0, end);
  // With no newline left the whole rest is taken; npos + 1 would wrap to 0 and give the same line
  // for ever.
  Rest.remove_prefix(end == std::string_view::npos ? Rest.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ++Number;
  return true;
}

std::string_view TrimSpace(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

namespace {

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (LowerChar(text[i]) != LowerChar(prefix[i])) return false;
  return true;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerChar(c);
  return lower;
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return upper;
}

bool ParseNumber(std::string_view text, double& value) {
  text = TrimSpace(text);
  // from_chars takes a minus but no plus, so a plus is taken off by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  double parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // end must reach the last byte, which refuses "12,5"; isfinite is needed because from_chars
  // reads "inf" as a number.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool ParseWhole(std::string_view text, int& value) {
  double parsed = 0;
  // The range is checked before the cast, since casting a double outside int is undefined. "3.0"
  // and "1e3" pass; -2147483648 doesn't, as the limit is the same on both sides.
  if (!ParseNumber(text, parsed) || parsed != std::floor(parsed) ||
      std::fabs(parsed) > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(parsed);
  return true;
}

std::string SourceText(std::string_view bytes) {
  std::string text = IsValidUtf8(bytes) ? std::string(bytes) : Cp932ToUtf8(bytes);
  // Bytes of multi-byte UTF-8 characters are all 0x80 or above; the unsigned cast keeps them from
  // counting as negative and so below 0x20.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  text = std::string(TrimSpace(text));
  constexpr size_t Most = 1024;
  if (text.size() > Most) {
    // Steps back from a continuation byte to the start of its character, which is then dropped
    // whole: a three-byte character on bytes 1022 to 1024 leaves 1022 bytes.
    size_t cut = Most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

std::string SourceFileName(std::string_view bytes) {
  std::string name(TrimSpace(bytes));
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

namespace {

bool Within(double ms) { return std::isfinite(ms) && std::fabs(ms) <= LatestSourceMs; }

}  // namespace

void FinishSourceChart(SourceChart& chart, size_t leftOut) {
  const size_t notesRead = chart.Notes.size();
  const size_t soundsRead = chart.Background.size();
  // Goes before the sort: a NaN time would break the ordering std::stable_sort needs.
  std::erase_if(chart.Notes, [](const SourceNote& note) { return !Within(note.Ms); });
  std::erase_if(chart.Background, [](const SourceSound& sound) { return !Within(sound.Ms); });
  const size_t late = notesRead - chart.Notes.size() + soundsRead - chart.Background.size();
  // Notes of equal time and column keep their reading order, by which the pass below knows the
  // later one.
  std::stable_sort(chart.Notes.begin(), chart.Notes.end(), [](const SourceNote& a, const SourceNote& b) {
    return a.Ms != b.Ms ? a.Ms < b.Ms : a.Column < b.Column;
  });
  std::stable_sort(chart.Background.begin(), chart.Background.end(),
                   [](const SourceSound& a, const SourceSound& b) { return a.Ms < b.Ms; });
  // Of notes on one column at one moment, the last read stays (a later line of a chart overrides).
  size_t twins = 0;
  std::vector<SourceNote> kept;
  kept.reserve(chart.Notes.size());
  for (const SourceNote& note : chart.Notes) {
    // Sorting has made twins neighbours, so the last kept note is enough to compare with. Three
    // notes at 500 ms on column 2 leave the third, with twins at 2.
    if (!kept.empty() && kept.back().Ms == note.Ms && kept.back().Column == note.Column) {
      kept.back() = note;
      ++twins;
    } else {
      kept.push_back(note);
    }
  }
  chart.Notes = std::move(kept);
  if (leftOut > 0)
    chart.Report.push_back(std::to_string(leftOut) + " notes or sounds past the most a chart may hold (" +
                           std::to_string(MostSourceNotes) + ") left out");
  if (late > 0)
    chart.Report.push_back(std::to_string(late) + " notes or sounds more than 6 hours from the start left out");
  if (twins > 0)
    chart.Report.push_back(std::to_string(twins) + " notes on the column and moment of another left out");
}

std::vector<SourceChart> OnlySourceChart(SourceChart chart, size_t leftOut, const std::string& what,
                                         std::vector<std::string>& problems) {
  FinishSourceChart(chart, leftOut);
  if (chart.Notes.empty()) {
    problems.push_back(what + " with no notes");
    return {};
  }
  std::vector<SourceChart> charts;
  charts.push_back(std::move(chart));
  return charts;
}

std::string SourceChartFault(const SourceChart& chart) {
  if (chart.Keys < 1) return "no keys";
  if (chart.ScratchColumn < -1 || chart.ScratchColumn >= chart.Keys) return "a scratch off the layout";
  if (chart.Notes.size() > MostSourceNotes || chart.Background.size() > MostSourceNotes) return "too many notes";
  // A note may have -1 for no sample; a background sound may not. The size is cast to int because
  // -1 compared with an unsigned size would turn huge and be refused.
  const auto sampleFault = [&](int sample, bool orNone) {
    return sample < (orNone ? -1 : 0) || sample >= static_cast<int>(chart.Samples.size());
  };
  for (size_t i = 0; i < chart.Notes.size(); ++i) {
    const SourceNote& note = chart.Notes[i];
    if (!Within(note.Ms) || !std::isfinite(note.SampleFromMs)) return "a note at " + std::to_string(note.Ms);
    if (note.Column < 0 || note.Column >= chart.Keys) return "a note on column " + std::to_string(note.Column);
    if (sampleFault(note.Sample, true)) return "a note of sample " + std::to_string(note.Sample);
    // An equal column at an equal time is a fault too, since FinishSourceChart leaves one note
    // there.
    if (i > 0 && (chart.Notes[i - 1].Ms > note.Ms ||
                  (chart.Notes[i - 1].Ms == note.Ms && chart.Notes[i - 1].Column >= note.Column)))
      return "notes out of order at " + std::to_string(note.Ms);
  }
  for (size_t i = 0; i < chart.Background.size(); ++i) {
    const SourceSound& sound = chart.Background[i];
    if (!Within(sound.Ms) || sampleFault(sound.Sample, false)) return "a background sound at " + std::to_string(sound.Ms);
    if (i > 0 && chart.Background[i - 1].Ms > sound.Ms) return "background sounds out of order";
  }
  return "";
}
