// Song select's list: which songs, in what order.
#include "scenes/song_list.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "platform/platform.h"
#include "records/records_keeper.h"
#include "scenes/play_records.h"
#include "scenes/select_scene.h"
#include "songs/catalogue.h"
#include "songs/chart_listing.h"
#include "songs/title_search.h"

// RebuildSongList turns the order and the search text into Shown, a list of catalogue indexes, or
// leaves the list unarranged, when positions and catalogue indexes are the same thing. The
// position functions hide that difference from their callers by going through Arranged. A change
// to the order or the query shows only after RebuildSongList runs again, and that call can also
// move SongCursor.
SongListState SongList;

namespace {

const std::string& ChartFileNameOf(int song) {
  static const std::string none;
  return song < static_cast<int>(SongCatalogue.ChartFileNames.size()) ? SongCatalogue.ChartFileNames[song] : none;
}

// Every song in name order: the catalogue's own order (the top songs first, then each pack's
// together, packs by name), with the songs taken in since start-up (at the top, or imported into
// a pack) put in their places.
std::vector<int> SongsByName() {
  const int count = SongCatalogue.SongCount;
  const int atStart = std::min(SongCatalogue.ListedAtStart, count);
  std::vector<int> order(atStart);
  std::iota(order.begin(), order.end(), 0);
  if (atStart == count) return order;
  const auto byPlace = [](int a, int b) {
    const std::string packA = PackOf(a), packB = PackOf(b);
    if (packA.empty() != packB.empty()) return packA.empty();
    if (packA != packB) return SongOrder(packA, packB);
    return SongOrder(ChartFileNameOf(a), ChartFileNameOf(b));
  };
  std::vector<int> takenIn(count - atStart);
  std::iota(takenIn.begin(), takenIn.end(), atStart);
  std::sort(takenIn.begin(), takenIn.end(), byPlace);
  std::vector<int> merged;
  merged.reserve(count);
  std::merge(order.begin(), order.end(), takenIn.begin(), takenIn.end(), std::back_inserter(merged), byPlace);
  return merged;
}

// The groups are runs of one pack in name order, which lists the top songs first and then each
// pack's songs together.
std::vector<int> GroupsOfSongs(const std::vector<int>& byName) {
  std::vector<int> groups(SongCatalogue.SongCount);
  std::string previous;
  int group = 0;
  for (size_t at = 0; at < byName.size(); ++at) {
    std::string pack = PackOf(byName[at]);
    if (at > 0 && pack != previous) ++group;
    groups[byName[at]] = group;
    previous = std::move(pack);
  }
  return groups;
}

// A song's key is made from its title: those made before every chart was read are made again.
void MakeSearchKeys() {
  if (static_cast<int>(SongList.SearchKeys.size()) == SongCatalogue.SongCount &&
      SongList.SearchKeysRead == SongCatalogue.ReadCount)
    return;
  // Where the only songs read since are those taken in since, only theirs are made.
  const int keys = static_cast<int>(SongList.SearchKeys.size());
  const bool onlyNew = keys < SongCatalogue.SongCount &&
                       SongCatalogue.ReadCount - SongList.SearchKeysRead == SongCatalogue.SongCount - keys;
  if (!onlyNew) SongList.SearchKeys.clear();
  SongList.SearchKeysRead = SongCatalogue.ReadCount;
  SongList.SearchKeys.reserve(SongCatalogue.SongCount);
  for (int song = static_cast<int>(SongList.SearchKeys.size()); song < SongCatalogue.SongCount; ++song) {
    SongList.SearchKeys.push_back(SearchKeyOfSong(SongCatalogue.Records[song].Title, ChartFileNameOf(song)));
  }
}

}  // namespace

void RebuildSongList() {
  // Songs taken in since start-up are listed in their place by name, not last as the catalogue has them.
  SongList.Arranged = SongList.Order != ListOrder::Name || !SongList.Query.empty() ||
                      SongCatalogue.SongCount > SongCatalogue.ListedAtStart;
  SongList.ReadWhenBuilt = SongCatalogue.ReadCount;
  if (!SongList.Arranged) {
    SongList.Shown.clear();
    SongList.PositionOf.clear();
    return;
  }
  std::vector<int> shown;
  shown.reserve(SongCatalogue.SongCount);
  const std::string query = FoldForSearch(SongList.Query);
  if (!query.empty()) MakeSearchKeys();
  const std::vector<int> byName = SongsByName();
  for (const int song : byName)
    if (query.empty() || MatchesSearch(SongList.SearchKeys[song], query)) shown.push_back(song);

  const int d = DifficultyCursor;
  if (SongList.Order != ListOrder::Name) {
    const std::vector<int> groups = GroupsOfSongs(byName);
    std::vector<long long> key(SongCatalogue.SongCount, 0);
    std::vector<std::string> played(SongList.Order == ListOrder::LastPlayed ? SongCatalogue.SongCount : 0);
    for (const int song : shown) {
      if (SongList.Order == ListOrder::Level) {
        key[song] = SongCatalogue.Records[song].Levels[d];
      } else if (SongList.Order == ListOrder::Best) {
        // The best score first; charts never played after every played one.
        const int best = KnownBestScore(SongChartKey(song, d));
        key[song] = best >= 0 ? -static_cast<long long>(best) : 1;
      } else {
        // The song's latest play at any difficulty ("YYYY-MM-DDTHH:MM:SSZ" sorts as it reads).
        for (int each = Basic; each <= Extreme; ++each)
          played[song] = std::max(played[song], KnownLastPlayed(SongChartKey(song, each)));
      }
    }
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
      if (groups[a] != groups[b]) return groups[a] < groups[b];
      if (!played.empty()) return played[a] > played[b];  // the newest first, never played last
      return key[a] < key[b];
    });
  }
  SongList.Shown = std::move(shown);
  SongList.PositionOf.assign(SongCatalogue.SongCount, -1);
  for (size_t p = 0; p < SongList.Shown.size(); ++p) SongList.PositionOf[SongList.Shown[p]] = static_cast<int>(p);
  // A current song the search leaves out stops; the first listed, if any, becomes current.
  if (ListPosition() < 0) {
    StopSound(SongCatalogue.Records[SongCursor].SoundHandle);
    if (!SongList.Shown.empty()) SongCursor = SongList.Shown.front();
  }
}

void KeepSongListRead() {
  // Arranged while a library's charts were still being read: arranged again once they all are.
  if (SongList.Arranged && SongList.ReadWhenBuilt != SongCatalogue.ReadCount && CatalogueRead())
    RebuildSongList();
}

int ListPosition() {
  if (!SongList.Arranged) return SongCursor;
  if (SongCursor < 0 || SongCursor >= static_cast<int>(SongList.PositionOf.size())) return -1;
  return SongList.PositionOf[SongCursor];
}

int ListedSong(int position) {
  if (position < 0 || position >= ListedCount()) return -1;
  return SongList.Arranged ? SongList.Shown[position] : position;
}

int ListedCount() {
  return SongList.Arranged ? static_cast<int>(SongList.Shown.size()) : SongCatalogue.SongCount;
}

std::string PackOf(int song) {
  // An index outside the file names, -1 included, counts as having no pack.
  if (song < 0 || song >= static_cast<int>(SongCatalogue.ChartFileNames.size())) return "";
  const std::string& name = SongCatalogue.ChartFileNames[song];
  const size_t slash = name.find('/');
  return slash == std::string::npos ? "" : name.substr(0, slash);
}

int NextPackPosition(int position) {
  const int count = ListedCount();
  // A position of -1 comes back unchanged, and ListedSong then turns it into no song.
  if (position < 0 || position >= count) return position;
  const std::string pack = PackOf(ListedSong(position));
  for (int p = position + 1; p < count; ++p)
    if (PackOf(ListedSong(p)) != pack) return p;
  return position;
}

int PreviousPackPosition(int position) {
  if (position <= 0 || position >= ListedCount()) return position;
  // The start of this pack, then of the one before it.
  int p = position;
  // Looking at the entry before position serves both cases. With packs a, a, b, b, b, position 4
  // goes to 2, the start of b, and position 2 goes to 0, the start of a.
  const std::string pack = PackOf(ListedSong(p - 1));
  while (p > 0 && PackOf(ListedSong(p - 1)) == pack) --p;
  return p;
}

const char* ListOrderName(ListOrder order) {
  switch (order) {
    case ListOrder::Level: return "level";
    case ListOrder::Best: return "best score";
    case ListOrder::LastPlayed: return "last played";
    default: return "name";
  }
}
