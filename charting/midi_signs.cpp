// The signs of a track's part: its name, instrument, register, chord figures and doubling.
#include "charting/midi_signs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "charting/bytes_as_text.h"

namespace {

struct Word {
  std::string_view Text;  // lowercase; ASCII words are whole words of the name, others anywhere in it
  NameSign Sign;
  const char* Shown;
};

constexpr Word Words[] = {
    {"melody", NameSign::Melody, "Melody"},      {"melodie", NameSign::Melody, "Melody"},
    {"melodia", NameSign::Melody, "Melody"},     {"melodi", NameSign::Melody, "Melody"},
    {"mel", NameSign::Melody, "Melody"},         {"melo", NameSign::Melody, "Melody"},
    {"mélodie", NameSign::Melody, "Melody"},     {"melodía", NameSign::Melody, "Melody"},
    {"мелоди", NameSign::Melody, "Melody"},      {"Мелоди", NameSign::Melody, "Melody"},
    {"멜로디", NameSign::Melody, "Melody"},
    {"メロディ", NameSign::Melody, "Melody"},    {"旋律", NameSign::Melody, "Melody"},
    {"lead", NameSign::Melody, "Lead"},          {"リード", NameSign::Melody, "Lead"},
    {"vocal", NameSign::Melody, "Vocal"},        {"vocals", NameSign::Melody, "Vocal"},
    {"vox", NameSign::Melody, "Vocal"},          {"vo", NameSign::Melody, "Vocal"},
    {"voc", NameSign::Melody, "Vocal"},          {"vokal", NameSign::Melody, "Vocal"},
    {"gesang", NameSign::Melody, "Vocal"},       {"ボーカル", NameSign::Melody, "Vocal"},
    {"ヴォーカル", NameSign::Melody, "Vocal"},   {"歌", NameSign::Melody, "Vocal"},
    {"voice", NameSign::Melody, "Voice"},        {"voix", NameSign::Melody, "Voice"},
    {"voce", NameSign::Melody, "Voice"},         {"voz", NameSign::Melody, "Voice"},
    {"solo", NameSign::Melody, "Solo"},          {"ソロ", NameSign::Melody, "Solo"},
    {"main", NameSign::Melody, "Main"},          {"メイン", NameSign::Melody, "Main"},
    {"theme", NameSign::Melody, "Theme"},        {"thema", NameSign::Melody, "Theme"},
    {"tema", NameSign::Melody, "Theme"},         {"テーマ", NameSign::Melody, "Theme"},
    {"tune", NameSign::Melody, "Tune"},
    {"acc", NameSign::Accompaniment, "Acc"},     {"accomp", NameSign::Accompaniment, "Acc"},
    {"accompaniment", NameSign::Accompaniment, "Acc"},
    {"backing", NameSign::Accompaniment, "Backing"},
    {"chord", NameSign::Accompaniment, "Chords"}, {"chords", NameSign::Accompaniment, "Chords"},
    {"arp", NameSign::Accompaniment, "Arpeggio"}, {"arpeggio", NameSign::Accompaniment, "Arpeggio"},
    {"harmony", NameSign::Accompaniment, "Harmony"},
    {"pad", NameSign::Accompaniment, "Pad"},     {"pads", NameSign::Accompaniment, "Pad"},
    {"rhythm", NameSign::Accompaniment, "Rhythm"}, {"rythm", NameSign::Accompaniment, "Rhythm"},
    {"comp", NameSign::Accompaniment, "Acc"},    {"伴奏", NameSign::Accompaniment, "Acc"},
    {"バッキング", NameSign::Accompaniment, "Backing"}, {"コード", NameSign::Accompaniment, "Chords"},
    {"アルペジオ", NameSign::Accompaniment, "Arpeggio"}, {"ハモ", NameSign::Accompaniment, "Harmony"},
    {"bass", NameSign::Bass, "Bass"},            {"basso", NameSign::Bass, "Bass"},
    {"basse", NameSign::Bass, "Bass"},           {"bajo", NameSign::Bass, "Bass"},
    {"ベース", NameSign::Bass, "Bass"},
    {"drum", NameSign::Drums, "Drums"},          {"drums", NameSign::Drums, "Drums"},
    {"dr", NameSign::Drums, "Drums"},            {"drs", NameSign::Drums, "Drums"},
    {"kit", NameSign::Drums, "Drums"},           {"batterie", NameSign::Drums, "Drums"},
    {"batteria", NameSign::Drums, "Drums"},      {"bateria", NameSign::Drums, "Drums"},
    {"batería", NameSign::Drums, "Drums"},       {"schlagzeug", NameSign::Drums, "Drums"},
    {"kick", NameSign::Drums, "Drums"},          {"snare", NameSign::Drums, "Drums"},
    {"hihat", NameSign::Drums, "Drums"},         {"hat", NameSign::Drums, "Drums"},
    {"hats", NameSign::Drums, "Drums"},          {"cymbal", NameSign::Drums, "Drums"},
    {"cymbals", NameSign::Drums, "Drums"},       {"toms", NameSign::Drums, "Drums"},
    {"ドラム", NameSign::Drums, "Drums"},        {"드럼", NameSign::Drums, "Drums"},
    {"барабан", NameSign::Drums, "Drums"},      {"Барабан", NameSign::Drums, "Drums"},
    {"perc", NameSign::Drums, "Percussion"},     {"percussion", NameSign::Drums, "Percussion"},
    {"percussions", NameSign::Drums, "Percussion"}, {"percusion", NameSign::Drums, "Percussion"},
    {"percusión", NameSign::Drums, "Percussion"}, {"percussioni", NameSign::Drums, "Percussion"},
    {"percussão", NameSign::Drums, "Percussion"}, {"perkussion", NameSign::Drums, "Percussion"},
    {"shaker", NameSign::Drums, "Percussion"},   {"tambourine", NameSign::Drums, "Percussion"},
    {"congas", NameSign::Drums, "Percussion"},   {"bongos", NameSign::Drums, "Percussion"},
    {"パーカッション", NameSign::Drums, "Percussion"}, {"パーカス", NameSign::Drums, "Percussion"},
    {"打楽器", NameSign::Drums, "Percussion"},   {"타악기", NameSign::Drums, "Percussion"},
    {"ударн", NameSign::Drums, "Percussion"},    {"Ударн", NameSign::Drums, "Percussion"},
};

// Words that make a drum name a pitched instrument's: "Steel Drums", "Perc Organ", "Tuned
// Percussion", "Mallet Perc".
constexpr std::string_view PitchedWords[] = {"steel", "organ", "tuned", "pitched", "mallet", "mallets"};

bool AsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A bar (four beats from beat 0) in which the track plays at least this many notes is busy.
constexpr int BusyBarNotes = 6;
// Two notes start together when this close.
constexpr double TogetherSeconds = 0.03;
// The top of a track's chords moves at least this often before its steps and leaps tell.
constexpr int LeastTopMoves = 16;
// A copy plays at least this share of its notes with the original's.
constexpr double DoubledShare = 0.8;
// Bounds for a file of thousands of tracks or notes: the tracks compared, the notes looked at
// on either side of a note, and the copies found.
constexpr size_t MostTracksCompared = 64;
constexpr size_t NeighboursLooked = 16;
constexpr int MostDoublings = 8;

}  // namespace

TrackName NameOf(const std::string& raw) {
  std::string name = FileNameText(raw);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  std::vector<std::string_view> words;  // the name's runs of ASCII letters
  for (size_t i = 0; i < name.size();) {
    if (!AsciiLetter(name[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < name.size() && AsciiLetter(name[end])) ++end;
    words.emplace_back(name.data() + i, end - i);
    i = end;
  }
  TrackName found[5];  // by sign
  for (const Word& word : Words) {
    const bool ascii = std::all_of(word.Text.begin(), word.Text.end(), AsciiLetter);
    bool in = ascii ? std::find(words.begin(), words.end(), word.Text) != words.end()
                    : name.find(word.Text) != std::string::npos;
    // A bass instrument's name ends in "bass": "Contrabass", "SynthBass"; a drum part's may
    // start with "drum": "Drumkit", "DrumLoop".
    if (!in && word.Text == "bass")
      in = std::any_of(words.begin(), words.end(),
                       [](std::string_view w) { return w.size() > 4 && w.ends_with("bass"); });
    if (!in && word.Text == "drum")
      in = std::any_of(words.begin(), words.end(), [](std::string_view w) { return w.starts_with("drum"); });
    TrackName& slot = found[static_cast<int>(word.Sign)];
    if (in && slot.Sign == NameSign::None) slot = {word.Sign, word.Shown};
  }
  const bool pitched = std::any_of(std::begin(PitchedWords), std::end(PitchedWords), [&](std::string_view w) {
    return std::find(words.begin(), words.end(), w) != words.end();
  });
  if (pitched) found[static_cast<int>(NameSign::Drums)] = {};
  for (NameSign sign : {NameSign::Drums, NameSign::Bass, NameSign::Accompaniment, NameSign::Melody})
    if (found[static_cast<int>(sign)].Sign != NameSign::None) return found[static_cast<int>(sign)];
  return {};
}

Instrument InstrumentOf(int program) {
  if (program >= 32 && program <= 39) return Instrument::Bass;      // Acoustic Bass .. Synth Bass 2
  if (program >= 88 && program <= 95) return Instrument::Pad;       // the synth pads
  if (program >= 120 && program <= 127) return Instrument::Effects; // Guitar Fret Noise .. Gunshot
  return Instrument::Other;
}

TrackSigns SignsOf(const MidiTrack& track, int lowestPitch, int highestPitch) {
  TrackSigns signs;
  signs.Name = NameOf(track.Name);
  std::map<int, int> programs;  // notes by program
  int low = 0;
  // Per bar: its notes' pitch classes, how many notes, steps between notes one after the other,
  // and notes that start with another.
  struct Bar {
    uint16_t Classes = 0;
    int Notes = 0, Steps = 0, Together = 0;
  };
  std::map<long long, Bar> bars;
  const MidiNote* previous = nullptr;
  // One note at a time or not, and the line of the chords' top notes: its steps and other moves.
  int withOthers = 0, topSteps = 0, topMoves = 0;
  double heldUntil = -1e300;
  int top = -1, lastTop = -1;
  auto nextTop = [&] {
    if (top < 0) return;
    if (lastTop >= 0 && top != lastTop) {
      ++topMoves;
      topSteps += std::abs(top - lastTop) <= 2;
    }
    lastTop = top;
  };
  for (const MidiNote& note : track.Notes) {
    if (!Melodic(note, lowestPitch, highestPitch)) continue;
    const bool together = previous && note.Seconds - previous->Seconds < TogetherSeconds;
    withOthers += together || note.Seconds < heldUntil - HeldToleranceSeconds;
    heldUntil = std::max(heldUntil, note.EndSeconds);
    if (!together) nextTop(), top = note.Pitch;
    else top = std::max(top, note.Pitch);
    ++signs.Notes;
    ++programs[note.Program];
    if (note.Pitch < LowestTunePitch) ++low;
    Bar& bar = bars[static_cast<long long>(std::floor(note.Beats / 4 + 1e-9))];
    bar.Classes |= uint16_t(1u << (note.Pitch % 12));
    ++bar.Notes;
    if (previous) {
      const int interval = std::abs(note.Pitch - previous->Pitch);
      if (interval == 1 || interval == 2) ++bar.Steps;
      if (note.Seconds - previous->Seconds < TogetherSeconds) ++bar.Together;
    }
    previous = &note;
  }
  nextTop();
  if (signs.Notes == 0) return signs;
  signs.ChordsWithoutALine = 3 * withOthers >= 2 * signs.Notes && topMoves >= LeastTopMoves &&
                             4 * topSteps < topMoves;
  signs.BassRegister = 2 * low > signs.Notes;
  int mostPlayed = -1, most = 0;
  for (const auto& [program, notes] : programs)
    if (notes > most) mostPlayed = program, most = notes;
  signs.Family = InstrumentOf(mostPlayed);

  int busyBars = 0, busyNotes = 0, figureBars = 0, figureNotes = 0, together = 0;
  for (const auto& [index, bar] : bars) {
    if (bar.Notes < BusyBarNotes) continue;
    ++busyBars;
    busyNotes += bar.Notes;
    const int classes = std::popcount(bar.Classes);
    if (classes >= 3 && classes <= 5 && bar.Notes >= 2 * classes && bar.Steps <= 1) {
      ++figureBars;
      figureNotes += bar.Notes;
      together += bar.Together;
    }
  }
  if (busyBars > 0 && 3 * figureBars >= 2 * busyBars && 2 * busyNotes >= signs.Notes)
    signs.Figure = 2 * together >= figureNotes ? Figures::Chords : Figures::Arpeggios;
  return signs;
}

std::vector<Doubling> Doublings(const MidiFile& midi, const std::vector<int>& tracks, int lowestPitch,
                                int highestPitch) {
  std::vector<int> compared = tracks;
  std::vector<int> notes(midi.Tracks.size(), 0);
  for (int t : compared)
    for (const MidiNote& note : midi.Tracks[t].Notes) notes[t] += Melodic(note, lowestPitch, highestPitch);
  if (compared.size() > MostTracksCompared) {
    std::stable_sort(compared.begin(), compared.end(), [&](int a, int b) { return notes[a] > notes[b]; });
    compared.resize(MostTracksCompared);
  }
  const int n = static_cast<int>(compared.size());
  struct Onset {
    double Seconds;
    int PitchClass;
    int Track;  // into compared
  };
  // Each track's line: of notes that start together, the highest. An inner note of a chord
  // doubles nothing, and nothing doubles it.
  std::vector<Onset> onsets;
  std::vector<int> lineNotes(n, 0);
  for (int k = 0; k < n; ++k) {
    int highest = -1;
    double at = 0;
    auto end = [&] {
      if (highest >= 0) onsets.push_back({at, highest % 12, k}), ++lineNotes[k];
    };
    for (const MidiNote& note : midi.Tracks[compared[k]].Notes) {
      if (!Melodic(note, lowestPitch, highestPitch)) continue;
      if (highest >= 0 && note.Seconds == at) {
        highest = std::max(highest, note.Pitch);
        continue;
      }
      end();
      highest = note.Pitch;
      at = note.Seconds;
    }
    end();
  }
  std::stable_sort(onsets.begin(), onsets.end(), [](const Onset& a, const Onset& b) { return a.Seconds < b.Seconds; });

  std::vector<Doubling> found;
  std::vector<bool> left(n, true);
  for (int round = 0; round < MostDoublings; ++round) {
    // matches[k * n + j]: how many notes of track k's line start with one of track j's.
    std::vector<int> doubled(n, 0), matches(size_t(n) * n, 0);
    for (size_t i = 0; i < onsets.size(); ++i) {
      const Onset& note = onsets[i];
      if (!left[note.Track]) continue;
      int seen[2 * NeighboursLooked];  // the tracks already counted for this note
      int seenCount = 0;
      auto look = [&](size_t j) {
        const Onset& other = onsets[j];
        if (other.Track == note.Track || !left[other.Track] || other.PitchClass != note.PitchClass) return;
        if (std::find(seen, seen + seenCount, other.Track) != seen + seenCount) return;
        seen[seenCount++] = other.Track;
        ++matches[size_t(note.Track) * n + other.Track];
      };
      // Notes within 30 ms either way, so far as a crowd of them lets.
      for (size_t j = i, k = 0; j-- > 0 && k < NeighboursLooked && note.Seconds - onsets[j].Seconds <= TogetherSeconds; ++k) look(j);
      for (size_t j = i + 1, k = 0; j < onsets.size() && k < NeighboursLooked &&
                                    onsets[j].Seconds - note.Seconds <= TogetherSeconds; ++j, ++k)
        look(j);
      doubled[note.Track] += seenCount > 0;
    }
    int copy = -1;
    double most = 0;
    for (int k = 0; k < n; ++k) {
      if (!left[k] || lineNotes[k] == 0) continue;
      const double share = double(doubled[k]) / lineNotes[k];
      const bool better = copy < 0 || share > most ||
                          (share == most && (lineNotes[k] < lineNotes[copy] ||
                                             (lineNotes[k] == lineNotes[copy] && compared[k] > compared[copy])));
      if (share >= DoubledShare && better) copy = k, most = share;
    }
    if (copy < 0) break;
    left[copy] = false;
    // The originals named: those that play a tenth of the copy's notes or more.
    Doubling doubling{compared[copy], {}};
    for (int j = 0; j < n; ++j)
      if (matches[size_t(copy) * n + j] * 10 >= lineNotes[copy]) doubling.Originals.push_back(compared[j]);
    std::sort(doubling.Originals.begin(), doubling.Originals.end());
    found.push_back(std::move(doubling));
  }
  return found;
}
