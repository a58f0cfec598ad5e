// A practice play's notes and times worked out from the chart's, and the density picture's bins.
#include "songs/practice_part.h"

#include <algorithm>
#include <cmath>

#include "songs/song_record.h"

// Picks the chart entries between the two points and lays them out lap after lap on the play's own
// clock. The times it sets in the part let ChartMsAt run that reckoning backwards, and
// PracticeSoundFromMs starts the sound from the same BeginMs. NoteDensity stands apart and uses
// none of this.
PracticePart MakePracticePart(const std::vector<double>& noteMs, const std::vector<int>& lanes,
                              const PracticeChoice& choice) {
  PracticePart part;
  part.Choice = choice;
  // Negated so that a NaN point is refused too.
  if (!(choice.StartMs < choice.EndMs)) {
    part.Problem = "the start point is not before the end point";
    return part;
  }
  if (!IsPracticeRate(choice.Rate)) {
    part.Problem = "a rate other than 0.5 to 1.5 in steps of 0.05";
    return part;
  }
  auto inPart = [&](double ms) {
    return ms >= choice.StartMs && (choice.Loop ? ms < choice.EndMs : ms <= choice.EndMs);
  };
  std::vector<int> entries;
  const size_t count = std::min(noteMs.size(), lanes.size());
  for (size_t i = 0; i < count; ++i)
    if (inPart(noteMs[i])) entries.push_back(static_cast<int>(i));
  if (entries.empty()) {
    part.Problem = "no notes between the start point and the end point";
    return part;
  }
  // The smallest time is searched for, as entries need not be in time order.
  double first = noteMs[static_cast<size_t>(entries[0])];
  for (int entry : entries) first = std::min(first, noteMs[static_cast<size_t>(entry)]);
  part.BeginMs = first - PracticeLeadInMs;
  // Start 10000, first note 10500 and rate 0.5 give BeginMs 8500 and a first lap at play time
  // 3000.
  part.FirstLapMs = (choice.StartMs - part.BeginMs) / choice.Rate;
  part.LapMs = (choice.EndMs - choice.StartMs) / choice.Rate;
  const int perLap = static_cast<int>(entries.size());
  part.Laps = choice.Loop ? std::clamp(MaxChartNotes / perLap, 1, MostPracticeLaps) : 1;
  for (int lap = 0; lap < part.Laps; ++lap)
    for (int entry : entries)
      part.Notes.push_back({(noteMs[static_cast<size_t>(entry)] - part.BeginMs) / choice.Rate + lap * part.LapMs,
                            lanes[static_cast<size_t>(entry)], entry});
  return part;
}

double ChartMsAt(const PracticePart& part, double playMs) {
  const double lap = part.LapMs > 0 ? std::floor((playMs - part.FirstLapMs) / part.LapMs) : 0;
  // With FirstLapMs 3000, LapMs 4000 and several laps, play time 8000 falls in lap 1, so one
  // part's length comes off.
  const double laps = std::clamp(lap, 0.0, std::max(0.0, part.Laps - 1.0));
  return part.BeginMs + playMs * part.Choice.Rate - laps * (part.Choice.EndMs - part.Choice.StartMs);
}

double PracticeSoundFromMs(const PracticePart& part, double musicDelayMs) {
  return (part.BeginMs - musicDelayMs) / part.Choice.Rate;
}

std::vector<double> NoteDensity(const std::vector<double>& noteMs, double songMs, int bins) {
  if (bins <= 0 || !(songMs > 0) || !std::isfinite(songMs)) return {};
  std::vector<double> density(static_cast<size_t>(bins), 0.0);
  const double binMs = songMs / bins;
  for (double ms : noteMs) {
    // NaN is caught first because std::clamp would pass it through, and converting it to an index
    // is undefined.
    const double bin = std::isnan(ms) ? 0 : std::clamp(std::floor(ms / binMs), 0.0, bins - 1.0);
    density[static_cast<size_t>(bin)] += 1;
  }
  // With bins of 2000 ms, 5 notes become 2.5 a second.
  for (double& notes : density) notes /= binMs / 1000;
  return density;
}
