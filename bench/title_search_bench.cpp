// What the song list's title search costs with 5,000 songs (a third with titles of 30 Japanese
// characters in code page 932, the rest ASCII of mixed length): folding every song's key once, as
// the loader threads will, and one typed character's work, folding the query and narrowing all
// 5,000 keys, for queries of 1 to 5 characters.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "songs/title_search.h"

namespace {

constexpr int Songs = 5000;

struct Song {
  std::string TitleCp932;
  std::string FileName;
};

// Whole characters of UTF-8 text, each a string of its own.
std::vector<std::string> CharactersOf(const std::string& utf8) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    characters.push_back(utf8.substr(i, length));
    i += length;
  }
  return characters;
}

const std::vector<Song>& BenchSongs() {
  static const std::vector<Song> songs = [] {
    const std::vector<std::string> kana = CharactersOf(
        "あいうえおかがきぎくさしすせそただちつてとなにぬねのはばぱひふへほまみむめもやゆよらりるれろわをん"
        "アイウエオカガキギクサシスセソタダチツテトナニヌネノハバパヒフヘホマミムメモヤユヨラリルレロワヲンー"
        "夜桜空星光音色風花雪月海夢恋心歌舞");
    const char* words[] = {"Night", "Fever", "Circuit", "Drive", "Neon", "Runway", "Star",
                           "Dream", "Blue",  "Moon",    "Rain",  "Dance", "Love", "Heart",
                           "Fire",  "Sky",   "(Remix)", "feat.", "DJ",    "2026"};
    std::mt19937 random(932);
    std::vector<Song> made;
    for (int i = 0; i < Songs; ++i) {
      std::string title;
      if (i % 3 == 0) {
        for (int k = 0; k < 30; ++k) title += kana[random() % kana.size()];
        title = Utf8ToCp932(title);
      } else {
        const size_t length = 4 + random() % 45;  // 4 to 48 letters
        while (title.size() < length) {
          if (!title.empty()) title += ' ';
          title += words[random() % std::size(words)];
        }
      }
      made.push_back({title, "song" + std::to_string(i) + ".txt"});
    }
    return made;
  }();
  return songs;
}

std::vector<std::string> FoldAll() {
  std::vector<std::string> keys;
  keys.reserve(Songs);
  for (const Song& song : BenchSongs()) keys.push_back(SearchKeyOfSong(song.TitleCp932, song.FileName));
  return keys;
}

void FoldAllKeys(benchmark::State& state) {
  BenchSongs();
  for (auto _ : state) {
    std::vector<std::string> keys = FoldAll();
    benchmark::DoNotOptimize(keys.data());
  }
}
BENCHMARK(FoldAllKeys)->Unit(benchmark::kMillisecond);

// One typed character: the query so far folded, then every key asked. Arg: the query's length in
// characters, its first that many of the given text.
void Narrow(benchmark::State& state, const std::string& typed) {
  static const std::vector<std::string> keys = FoldAll();
  const std::vector<std::string> characters = CharactersOf(typed);
  std::string query;
  for (int k = 0; k < state.range(0); ++k) query += characters[k];
  int matches = 0;
  for (auto _ : state) {
    const std::string folded = FoldForSearch(query);
    matches = 0;
    for (const std::string& key : keys) matches += MatchesSearch(key, folded);
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = matches;
}
BENCHMARK_CAPTURE(Narrow, Latin, std::string("NIGHT"))->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Narrow, FullWidthLatin, std::string("ＮＩＧＨＴ"))->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Narrow, HalfWidthKatakana, std::string("ｻｸﾗﾀﾞﾝｽ"))->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Narrow, Hiragana, std::string("さくらだんす"))->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
