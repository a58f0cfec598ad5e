// The chart importer's ear: which tracks hold the tune, its top voice, the part after it, and the
// drum hits.
#include "charting/midi_voices.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <utility>

#include "charting/bytes_as_text.h"

namespace {

// A second track joins the melody when it is on top for this share of the song...
constexpr double LeastShareOnTop = 0.10;
// ... and sounds at most this share of its time together with the tracks already taken.
constexpr double MostShareTogether = 0.20;
// Tracks named as the melody are nearly silent when they sound for less than this share of the
// time any track sounds.
constexpr double LeastNamedShare = 0.10;

// A track's number for the chart author: its channel in a file split into its channels, else
// its place in the file, from 1.
int TrackNumber(const MidiFile& midi, int track) {
  const int channel = midi.Tracks[track].Channel;
  return channel > 0 ? channel : track + 1;
}
const char* TrackWord(const MidiFile& midi) {
  return !midi.Tracks.empty() && midi.Tracks[0].Channel > 0 ? "channel" : "track";
}

// "tracks 2, 4, 5", or channels.
std::string TrackNumbers(const MidiFile& midi, std::vector<int> tracks) {
  std::sort(tracks.begin(), tracks.end());
  std::string text = std::string(TrackWord(midi)) + (tracks.size() > 1 ? "s" : "");
  for (size_t i = 0; i < tracks.size(); ++i) text += (i == 0 ? " " : ", ") + std::to_string(TrackNumber(midi, tracks[i]));
  return text;
}

std::string TrackLabel(const MidiFile& midi, int track) {
  std::string label = std::string(TrackWord(midi)) + " " + std::to_string(TrackNumber(midi, track));
  if (midi.Tracks[track].Name.empty()) return label;
  std::string name = FileNameText(midi.Tracks[track].Name);  // UTF-8, else Shift-JIS
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';  // no terminal controls
  return label + " \"" + name + "\"";
}

// "track 2 \"Melody 1\", track 6 and track 8 \"Melody 3\"".
std::string TrackLabels(const MidiFile& midi, const std::vector<int>& tracks) {
  std::string text;
  for (size_t i = 0; i < tracks.size(); ++i)
    text += (i == 0 ? "" : i + 1 == tracks.size() ? " and " : ", ") + TrackLabel(midi, tracks[i]);
  return text;
}

// Stretches of time as sorted, separate spans: spans that touch or overlap become one.
using Span = std::pair<double, double>;
std::vector<Span> Merged(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end());
  std::vector<Span> merged;
  for (const Span& span : spans) {
    if (!merged.empty() && span.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, span.second);
    else
      merged.push_back(span);
  }
  return merged;
}

// The times a track sounds.
std::vector<Span> Sounding(const MidiFile& midi, int track, int lowestPitch, int highestPitch) {
  std::vector<Span> spans;
  for (const MidiNote& note : midi.Tracks[track].Notes)
    if (Melodic(note, lowestPitch, highestPitch) && note.EndSeconds > note.Seconds)
      spans.emplace_back(note.Seconds, note.EndSeconds);
  return Merged(std::move(spans));
}

double Length(const std::vector<Span>& spans) {
  double length = 0;
  for (const Span& span : spans) length += span.second - span.first;
  return length;
}

std::vector<Span> Together(const std::vector<Span>& a, const std::vector<Span>& b) {
  std::vector<Span> both;
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    const double from = std::max(a[i].first, b[j].first);
    const double to = std::min(a[i].second, b[j].second);
    if (from < to) both.emplace_back(from, to);
    (a[i].second < b[j].second ? i : j)++;
  }
  return both;
}

std::vector<Span> Either(std::vector<Span> a, const std::vector<Span>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return Merged(std::move(a));
}

// For each track, the seconds in which one of its notes is the highest sounding note of the
// candidates (on a tie, the first track's).
std::vector<double> SecondsOnTop(const MidiFile& midi, const std::vector<int>& candidates,
                                 int lowestPitch, int highestPitch) {
  struct Note {
    double Start, End;
    int Pitch, Track;
  };
  std::vector<Note> notes;
  std::vector<double> ends;
  for (int track : candidates)
    for (const MidiNote& note : midi.Tracks[track].Notes)
      if (Melodic(note, lowestPitch, highestPitch) && note.EndSeconds > note.Seconds) {
        notes.push_back({note.Seconds, note.EndSeconds, note.Pitch, track});
        ends.push_back(note.EndSeconds);
      }
  std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.Start < b.Start; });
  std::sort(ends.begin(), ends.end());
  // The notes started, the highest (of a tie, the first track's) on top; one that has stopped
  // leaves when it comes to the top.
  auto under = [](const Note& a, const Note& b) { return a.Pitch != b.Pitch ? a.Pitch < b.Pitch : a.Track > b.Track; };
  std::priority_queue<Note, std::vector<Note>, decltype(under)> sounding(under);
  std::vector<double> seconds(midi.Tracks.size(), 0.0);
  double last = 0;
  for (size_t started = 0, stopped = 0; stopped < ends.size();) {  // every note stops after it starts
    const double now = started < notes.size() ? std::min(notes[started].Start, ends[stopped]) : ends[stopped];
    if (!sounding.empty()) seconds[sounding.top().Track] += now - last;
    last = now;
    while (stopped < ends.size() && ends[stopped] == now) ++stopped;
    while (started < notes.size() && notes[started].Start == now) sounding.push(notes[started++]);
    while (!sounding.empty() && sounding.top().End <= now) sounding.pop();
  }
  return seconds;
}

// The notes of tracks that keep(track, note) takes, in time order: of notes at one moment, those
// of the track given first first. Each track is in time order already.
template <typename Keep>
std::vector<MidiNote> NotesInTimeOrder(const MidiFile& midi, const std::vector<int>& tracks, Keep keep) {
  size_t kept = 0;
  for (int t : tracks)
    for (const MidiNote& note : midi.Tracks[t].Notes) kept += keep(t, note);
  std::vector<MidiNote> notes;
  notes.reserve(kept);
  for (int t : tracks)
    for (const MidiNote& note : midi.Tracks[t].Notes)
      if (keep(t, note)) notes.push_back(note);
  // Sorted once, not merged a track at a time: a file may have thousands of tracks.
  auto earlier = [](const MidiNote& a, const MidiNote& b) { return a.Seconds < b.Seconds; };
  if (!std::is_sorted(notes.begin(), notes.end(), earlier)) std::stable_sort(notes.begin(), notes.end(), earlier);
  return notes;
}

// The tracks left out, by why, for the chart author: "; left out track 10 (drums); tracks 2, 4
// and 5 (seldom on top)", each reason once, in the order first given.
class LeftOut {
 public:
  explicit LeftOut(const MidiFile& midi) : Midi(midi) {}
  void Add(const std::vector<int>& tracks, const std::string& why) {
    if (tracks.empty()) return;
    auto it = std::find_if(Reasons.begin(), Reasons.end(), [&](const auto& r) { return r.first == why; });
    if (it == Reasons.end()) it = Reasons.insert(Reasons.end(), {why, {}});
    it->second.insert(it->second.end(), tracks.begin(), tracks.end());
  }
  std::string Text() const {
    std::string text;
    for (const auto& [why, tracks] : Reasons)
      text += std::string(text.empty() ? "; left out " : "; ") + TrackNumbers(Midi, tracks) + " (" + why + ")";
    return text;
  }

 private:
  const MidiFile& Midi;
  std::vector<std::pair<std::string, std::vector<int>>> Reasons;
};

bool Named(const MidiTrack& track, int number, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (name == track.Name || name == FileNameText(track.Name) || name == std::to_string(number))
      return true;
  return false;
}

// Which of the file's tracks are among tracks, looked up at once.
std::vector<bool> Among(const MidiFile& midi, const std::vector<int>& tracks) {
  std::vector<bool> among(midi.Tracks.size(), false);
  for (int t : tracks) among[t] = true;
  return among;
}

// A track whose name says drums. The one track of a format 0 file is named for the song, so its
// name says nothing of a part.
bool NamedAsDrums(const MidiFile& midi, int track) {
  const std::string& name = midi.Tracks[track].Name;
  return name != midi.SequenceName && NameOf(name).Sign == NameSign::Drums;
}

// The tracks that could carry a tune: those of 24 melodic notes or more, or of any where none has
// so many, but not drums by channel or by name. Those left out, and why, go to leftOut.
std::vector<int> TuneCandidates(const MidiFile& midi, int lowestPitch, int highestPitch, LeftOut& leftOut) {
  std::vector<int> candidates, drumTracks, thin;
  std::vector<std::pair<int, std::string>> namedDrums;
  for (int t = 0; t < static_cast<int>(midi.Tracks.size()); ++t) {
    int melodic = 0;
    bool drums = false;
    for (const MidiNote& note : midi.Tracks[t].Notes) {
      melodic += Melodic(note, lowestPitch, highestPitch);
      drums = drums || note.Channel == DrumChannel;
    }
    if (melodic == 0) {
      if (drums) drumTracks.push_back(t);
    } else if (NamedAsDrums(midi, t)) {
      namedDrums.emplace_back(t, std::string("named ") + NameOf(midi.Tracks[t].Name).Word);
    } else {
      (melodic >= LeastTuneNotes ? candidates : thin).push_back(t);
    }
  }
  if (candidates.empty()) candidates.swap(thin);  // a short song: every track may carry it
  leftOut.Add(drumTracks, "drums");
  for (const auto& [t, why] : namedDrums) leftOut.Add({t}, why);
  leftOut.Add(thin, "too few notes");
  return candidates;
}

// Of candidates, the tracks the signs find carry the tune, with Why naming them and the sign that
// decided ("track 2 \"Melody\" (named Melody)"); those left out, and why, go to leftOut.
MelodyChoice Weigh(const MidiFile& midi, const std::vector<int>& candidates, int lowestPitch, int highestPitch,
                   LeftOut& leftOut) {
  MelodyChoice choice;
  std::vector<TrackSigns> signs(midi.Tracks.size());
  for (int t : candidates) signs[t] = SignsOf(midi.Tracks[t], lowestPitch, highestPitch);

  // A track named as the melody is the melody, unless the named ones are nearly silent.
  std::vector<int> named, others;
  for (int t : candidates) (signs[t].Name.Sign == NameSign::Melody ? named : others).push_back(t);
  if (!named.empty()) {
    std::vector<Span> all, theirs;  // merged once: a file may have thousands of tracks
    for (int t : candidates) {
      const std::vector<Span> own = Sounding(midi, t, lowestPitch, highestPitch);
      all.insert(all.end(), own.begin(), own.end());
      if (signs[t].Name.Sign == NameSign::Melody) theirs.insert(theirs.end(), own.begin(), own.end());
    }
    if (Length(Merged(std::move(theirs))) >= LeastNamedShare * Length(Merged(std::move(all)))) {
      choice.Tracks = named;
      choice.Why = TrackLabels(midi, named) + " (named " + signs[named[0]].Name.Word + ")";
      leftOut.Add(others, "not named as the melody");
      return choice;
    }
  }

  // Signs that a track is no tune, each weighed only where some other track is left by it.
  std::vector<int> tune = candidates;
  auto setAside = [&](auto reasonOf) {
    std::vector<int> kept;
    std::vector<std::pair<int, std::string>> aside;
    for (int t : tune) {
      std::string why = reasonOf(t);
      if (why.empty()) kept.push_back(t);
      else aside.emplace_back(t, std::move(why));
    }
    if (kept.empty()) return;
    tune.swap(kept);
    for (const auto& [t, why] : aside) leftOut.Add({t}, why);
  };
  setAside([&](int t) -> std::string {
    const TrackSigns& sign = signs[t];
    if (sign.Name.Sign == NameSign::Bass) return std::string("named ") + sign.Name.Word;
    if (sign.Family == Instrument::Bass) return "a bass instrument";
    if (sign.Family == Instrument::Pad) return "a pad";
    if (sign.Family == Instrument::Effects) return "sound effects";
    if (sign.BassRegister) return "bass register";
    return "";
  });
  setAside([&](int t) -> std::string {
    const TrackSigns& sign = signs[t];
    if (sign.Name.Sign == NameSign::Accompaniment) return std::string("named ") + sign.Name.Word;
    if (sign.Figure == Figures::Arpeggios) return "arpeggios";
    if (sign.Figure == Figures::Chords) return "chords";
    if (sign.ChordsWithoutALine) return "chords without a line on top";
    return "";
  });
  for (const Doubling& doubling : Doublings(midi, tune, lowestPitch, highestPitch)) {
    leftOut.Add({doubling.Track}, "doubles " + TrackNumbers(midi, doubling.Originals));
    tune.erase(std::find(tune.begin(), tune.end(), doubling.Track));
  }

  const std::vector<double> onTop = SecondsOnTop(midi, tune, lowestPitch, highestPitch);
  double total = 0;
  for (int t : tune) total += onTop[t];
  std::vector<int> order = tune;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return onTop[a] > onTop[b]; });
  auto percent = [&](int t) { return std::to_string(std::lround(total > 0 ? 100 * onTop[t] / total : 0)); };

  choice.Tracks = {order[0]};
  choice.Why = TrackLabel(midi, order[0]) + " (on top " + percent(order[0]) + "% of the time)";
  std::vector<Span> taken = Sounding(midi, order[0], lowestPitch, highestPitch);
  std::vector<int> below, beside;
  for (size_t i = 1; i < order.size(); ++i) {
    const int t = order[i];
    if (total <= 0 || onTop[t] < LeastShareOnTop * total) {
      below.push_back(t);
      continue;
    }
    const std::vector<Span> own = Sounding(midi, t, lowestPitch, highestPitch);
    if (Length(Together(own, taken)) > MostShareTogether * Length(own)) {
      beside.push_back(t);
      continue;
    }
    choice.Tracks.push_back(t);
    choice.Why += " and " + TrackLabel(midi, t) + " (on top " + percent(t) + "%, where the others rest)";
    taken = Either(std::move(taken), own);
  }
  std::sort(choice.Tracks.begin(), choice.Tracks.end());
  leftOut.Add(below, "seldom on top");
  leftOut.Add(beside, "on top while the melody plays");
  return choice;
}


}  // namespace

DrumKind DrumKindOf(int pitch) {
  switch (pitch) {
    case 35: case 36:  // bass drums
      return Kick;
    case 37: case 38: case 39: case 40:  // side stick, snares, hand clap
      return Snare;
    case 42: case 44: case 46:  // hi-hats
    case 49: case 51: case 52: case 53: case 55: case 57: case 59:  // crashes, rides, china, splash
    case 54: case 69: case 70: case 82:  // tambourine, cabasa, maracas, shaker
      return HiHat;
    default:  // toms, hand drums and the like
      return NotCharted;
  }
}

bool SplitIntoChannels(const MidiFile& midi, MidiFile& parts) {
  const MidiTrack* only = nullptr;
  for (const MidiTrack& track : midi.Tracks)
    if (!track.Notes.empty()) {
      if (only) return false;
      only = &track;
    }
  if (!only) return false;
  size_t counts[17] = {};
  for (const MidiNote& note : only->Notes) ++counts[note.Channel];
  int melodicChannels = 0;
  for (int channel = 1; channel <= 16; ++channel) melodicChannels += channel != DrumChannel && counts[channel] > 0;
  if (melodicChannels < 2) return false;
  parts.SequenceName = midi.SequenceName;
  parts.Tempos = midi.Tempos;
  parts.Tracks.clear();
  int index[17] = {};
  for (int channel = 1; channel <= 16; ++channel) {
    if (counts[channel] == 0) continue;
    index[channel] = static_cast<int>(parts.Tracks.size());
    MidiTrack& part = parts.Tracks.emplace_back();
    part.Channel = channel;
    part.Notes.reserve(counts[channel]);
  }
  for (const MidiNote& note : only->Notes) parts.Tracks[index[note.Channel]].Notes.push_back(note);
  return true;
}

MelodyChoice ChooseMelodyTracks(const MidiFile& midi, const std::vector<std::string>& names,
                                int lowestPitch, int highestPitch) {
  MelodyChoice choice;
  const int count = static_cast<int>(midi.Tracks.size());
  // The player's own choice, which may take a track named as drums for the tune.
  if (!names.empty()) {
    for (int t = 0; t < count; ++t) {
      const bool melodic = std::any_of(midi.Tracks[t].Notes.begin(), midi.Tracks[t].Notes.end(),
                                       [&](const MidiNote& note) { return Melodic(note, lowestPitch, highestPitch); });
      if (Named(midi.Tracks[t], t + 1, names) && melodic) choice.Tracks.push_back(t);
    }
    if (!choice.Tracks.empty()) choice.Why = "melody from " + TrackLabels(midi, choice.Tracks) + " (--track)";
  }
  const std::vector<bool> chosen = Among(midi, choice.Tracks);
  for (int t = 0; t < count; ++t)
    if (!chosen[t] && !midi.Tracks[t].Notes.empty() && NamedAsDrums(midi, t)) choice.Drums.push_back(t);
  if (!names.empty()) return choice;

  LeftOut leftOut(midi);
  const std::vector<int> candidates = TuneCandidates(midi, lowestPitch, highestPitch, leftOut);
  if (candidates.empty()) return choice;
  const MelodyChoice tune = Weigh(midi, candidates, lowestPitch, highestPitch, leftOut);
  choice.Tracks = tune.Tracks;
  choice.Why = "melody from " + tune.Why + leftOut.Text();
  return choice;
}

MelodyChoice NextPart(const MidiFile& midi, const std::vector<int>& taken, int lowestPitch, int highestPitch) {
  LeftOut unsaid(midi);
  const std::vector<bool> isTaken = Among(midi, taken);
  std::vector<int> rest;
  for (int t : TuneCandidates(midi, lowestPitch, highestPitch, unsaid))
    if (!isTaken[t]) rest.push_back(t);
  if (rest.empty()) return {};
  // A copy of a part taken adds nothing to it.
  std::vector<int> compared = rest;
  compared.insert(compared.end(), taken.begin(), taken.end());
  for (const Doubling& doubling : Doublings(midi, compared, lowestPitch, highestPitch))
    if (std::any_of(doubling.Originals.begin(), doubling.Originals.end(), [&](int t) { return isTaken[t]; }))
      std::erase(rest, doubling.Track);
  if (rest.empty()) return {};
  return Weigh(midi, rest, lowestPitch, highestPitch, unsaid);
}

std::vector<MidiNote> TopVoice(const MidiFile& midi, const std::vector<int>& tracks,
                               int lowestPitch, int highestPitch) {
  const std::vector<MidiNote> notes = NotesInTimeOrder(midi, tracks, [&](int, const MidiNote& note) {
    return Melodic(note, lowestPitch, highestPitch);
  });

  std::vector<MidiNote> top;
  using Held = std::pair<double, int>;  // (when it stops, pitch)
  std::priority_queue<Held, std::vector<Held>, std::greater<Held>> byStop;
  int held[128] = {};  // notes held, by pitch
  int highestHeld = -1;
  auto release = [&](int pitch) {
    --held[pitch];
    while (highestHeld >= 0 && held[highestHeld] == 0) --highestHeld;
  };
  for (size_t i = 0; i < notes.size();) {
    const double now = notes[i].Seconds;
    while (!byStop.empty() && byStop.top().first <= now + HeldToleranceSeconds) {
      release(byStop.top().second);
      byStop.pop();
    }
    size_t highest = i, end = i;
    for (; end < notes.size() && notes[end].Seconds == now; ++end)
      if (notes[end].Pitch > notes[highest].Pitch) highest = end;
    if (highestHeld <= notes[highest].Pitch) top.push_back(notes[highest]);
    for (size_t k = i; k < end; ++k) {
      byStop.push({notes[k].EndSeconds, notes[k].Pitch});
      ++held[notes[k].Pitch];
      highestHeld = std::max(highestHeld, notes[k].Pitch);
    }
    i = end;
  }
  return top;
}

DrumPart DrumHits(const MidiFile& midi, const std::vector<int>& drumTracks) {
  const std::vector<bool> drumTrack = Among(midi, drumTracks);
  auto charted = [&](int track, const MidiNote& note) {
    return (note.Channel == DrumChannel || drumTrack[track]) && DrumKindOf(note.Pitch) != NotCharted;
  };
  std::vector<int> every(midi.Tracks.size());
  for (size_t t = 0; t < every.size(); ++t) every[t] = static_cast<int>(t);
  DrumPart drums;
  drums.Hits = NotesInTimeOrder(midi, every, charted);
  // Where they are: the drum channel, and the tracks named as drums that play elsewhere.
  bool drumChannel = false;
  std::vector<int> named;
  for (int t : every)
    for (const MidiNote& note : midi.Tracks[t].Notes) {
      if (!charted(t, note)) continue;
      if (note.Channel == DrumChannel) drumChannel = true;
      else if (named.empty() || named.back() != t) named.push_back(t);
    }
  drums.From = drumChannel ? "MIDI channel 10" : "";
  if (!named.empty())  // a kit of a track each is named by number
    drums.From += (drumChannel ? " and " : "") + (named.size() == 1 ? TrackLabel(midi, named[0]) : TrackNumbers(midi, named));
  return drums;
}
