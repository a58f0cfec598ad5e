// A chart's key (SHA-256 of its notes) and the notes packed for the records: known digests, what
// changes a key and what doesn't, round trips, and blobs that must be refused.
#include "records/chart_key.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "tests/records_fixture.h"

namespace {

// Checks ChartKeyOf, PackNotes and UnpackNotes through their results alone. The key tests compare
// fixed charts with digests worked out in Python, then change a 600-note chart in five ways and
// expect another key each time. The packing tests send charts through PackNotes and UnpackNotes
// and compare what returns, then hand UnpackNotes damaged blobs and limits that are too small. A
// chart is two parallel vectors, so frame i belongs to lane i and both must keep the same length.
TEST(ChartKeyTest, IsTheSha256OfEachFrameThenLaneLittleEndian) {
  // Expected digests from Python: hashlib.sha256(struct.pack("<iiii", 100, 1, 200, 9)).
  const struct {
    const char* Name;
    ChartNotes Notes;
    const char* Key;
  } cases[] = {
      {"no notes", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"two notes", {{100, 200}, {1, 9}}, "6d0021ea48d4b520496398354b671b3c6b82c973b3c7b2ff8e518a904d0c2404"},
      {"a negative frame", {{-1}, {5}}, "e7bb869f49587c06c2be8ac88dab25d5239975fae50174457198328541318b98"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Key, ChartKeyOf(c.Notes)) << c.Name;
}

TEST(ChartKeyTest, ChangesWithAnyNoteAndOnlyWithTheNotes) {
  const ChartNotes chart = MadeUpNotes(0, 600);
  const std::string key = ChartKeyOf(chart);
  EXPECT_EQ(key, ChartKeyOf(MadeUpNotes(0, 600))) << "the same notes read again";
  const struct {
    const char* Name;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*Change)(ChartNotes&);
  } changes[] = {
      {"a frame one later", [](ChartNotes& n) { n.Frames[300] += 1; }},
      {"a lane moved", [](ChartNotes& n) { n.Lanes[599] = n.Lanes[599] % 9 + 1; }},
      {"a note more", [](ChartNotes& n) { n.Frames.push_back(99999), n.Lanes.push_back(1); }},
      {"the last note gone", [](ChartNotes& n) { n.Frames.pop_back(), n.Lanes.pop_back(); }},
      {"two lanes swapped", [](ChartNotes& n) { std::swap(n.Lanes[0], n.Lanes[1]); }},
  };
  for (const auto& c : changes) {
    // Each change starts from a fresh copy, so a difference in the key comes from that one change
    // and not from earlier ones.
    ChartNotes changed = chart;
    c.Change(changed);
    EXPECT_NE(key, ChartKeyOf(changed)) << c.Name;
  }
}

TEST(PackedNotesTest, ComeBackAsTheyWere) {
  // The fixed seed gives the same 50 charts on every run, so a failing chart number can be
  // reproduced.
  std::mt19937 random(7);
  std::vector<ChartNotes> charts = {
      {},
      MadeUpNotes(3, 600),
      {{INT_MAX, INT_MIN, 0, INT_MAX}, {INT_MIN, INT_MAX, -1, 9}},  // the widest steps there are
  };
  for (int i = 0; i < 50; ++i) {
    ChartNotes chart;
    // The length is 0 to 699 notes, under the limit of 1000 passed to UnpackNotes below, so no
    // chart may be refused for its size.
    for (int n = random() % 700; n > 0; --n) {
      // The cast comes before the subtraction because random() is unsigned: 5 - 100 would wrap
      // round instead of giving -95.
      chart.Frames.push_back(static_cast<int>(random() % 20000) - 100);  // any order
      chart.Lanes.push_back(static_cast<int>(random() % 11) - 1);
    }
    charts.push_back(chart);
  }
  for (size_t i = 0; i < charts.size(); ++i) {
    ChartNotes back;
    ASSERT_TRUE(UnpackNotes(PackNotes(charts[i]), back, 1000)) << "chart " << i;
    EXPECT_EQ(charts[i].Frames, back.Frames) << "chart " << i;
    EXPECT_EQ(charts[i].Lanes, back.Lanes) << "chart " << i;
  }
  EXPECT_LT(PackNotes(MadeUpNotes(3, 600)).size(), 3u * 600) << "a few bytes a note";
}

TEST(PackedNotesTest, BlobsCutShortOrOverlongOrTooLargeAreRefused) {
  const std::string blob = PackNotes(MadeUpNotes(1, 40));
  ChartNotes notes;
  for (size_t size = 0; size < blob.size(); ++size) {
    EXPECT_FALSE(UnpackNotes(blob.substr(0, size), notes, 1000)) << "cut to " << size << " bytes";
    // The loop reuses notes, and a cut near the end comes after most notes could have been read,
    // so this shows that a refusal hands back no partial chart.
    EXPECT_TRUE(notes.Frames.empty() && notes.Lanes.empty());
  }
  const struct {
    const char* Name;
    std::string Blob;
    int MaxNotes;
  } cases[] = {
      {"a byte too many", blob + '\0', 1000},
      {"another format", std::string(1, '\x02') + blob.substr(1), 1000},
      {"more notes than allowed", blob, 39},
      {"a count far past the bytes", std::string("\x01\xff\xff\xff\xff\x0f", 6), INT_MAX},
      {"a varint past 64 bits", std::string("\x01\x01") + std::string(10, '\xff') + '\x01' + '\x02', 10},
      {"a frame past the int range", std::string("\x01\x02\xfe\xff\xff\xff\x0f\x02\x02\x02", 10), 10},
      {"a lane past the int range", std::string("\x01\x01\x02\x80\x80\x80\x80\x10", 8), 10},
  };
  for (const auto& c : cases) EXPECT_FALSE(UnpackNotes(c.Blob, notes, c.MaxNotes)) << c.Name;
}

}  // namespace
