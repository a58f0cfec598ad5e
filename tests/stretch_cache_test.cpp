// The stretch cache in a folder of the test's own: a second ask is a hit that stretches nothing,
// the bound removes the least recently used of the cache's own files and nothing else, and a
// failure leaves no file under the cache's names.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "charting/stretch_cache.h"

namespace fs = std::filesystem;

namespace {

class StretchCacheTest : public testing::Test {
 protected:
  StretchCacheTest() : Dir(fs::temp_directory_path() / ("korundel-stretch-cache-" + std::to_string(getpid()))) {
    fs::create_directories(Dir);
    Cache = (Dir / "cache").string();
    SongPath = (Dir / "song.wav").string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(SongPath.c_str(), SFM_WRITE, &info);
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.5 * std::sin(2 * M_PI * 440 * i / 44100));
    sf_write_float(file, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(file);
  }
  ~StretchCacheTest() override {
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
  }
  // The song's sound at rate from the cache, with a limit of mostBytes: its path, or "" with the
  // error in Error. Progress holds what was reported.
  std::string Ask(double rate, long long mostBytes = StretchCacheBytes, const std::atomic<bool>* stop = nullptr) {
    std::string path;
    Error.clear();
    Progress.clear();
    const bool found = StretchedSound(Cache, mostBytes, SongPath, rate, true,
                                      [&](double p) { Progress.push_back(p); }, stop, path, Error);
    return found ? path : "";
  }
  // The names in the cache's folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(Cache, failed)) names.insert(entry.path().filename().string());
    return names;
  }
  // A file of bytes in the cache's folder, last modified secondsAgo.
  void Put(const std::string& name, size_t bytes, int secondsAgo) {
    std::ofstream(fs::path(Cache) / name) << std::string(bytes, 'x');
    SetAge(fs::path(Cache) / name, secondsAgo);
  }
  static void SetAge(const fs::path& path, int secondsAgo) {
    const timespec when[2] = {{time(nullptr) - secondsAgo, 0}, {time(nullptr) - secondsAgo, 0}};
    utimensat(AT_FDCWD, path.c_str(), when, 0);
  }
  fs::path Dir;
  std::string Cache, SongPath, Error;
  std::vector<double> Progress;
};

// A name of the cache's form for digest byte d.
std::string CacheName(char d, const char* rate = "075") {
  return "stretched-" + std::string(64, d) + "-" + rate + "-kept.flac";
}

TEST_F(StretchCacheTest, SecondAskIsAHitThatStretchesNothing) {
  const std::string made = Ask(0.75);
  ASSERT_NE("", made) << Error;
  EXPECT_EQ(0u, fs::path(made).filename().string().find("stretched-"));
  EXPECT_GT(Progress.size(), 1u);
  struct stat first;
  ASSERT_EQ(0, stat(made.c_str(), &first));
  SetAge(made, 3600);

  EXPECT_EQ(made, Ask(0.75));
  EXPECT_EQ(std::vector<double>{1.0}, Progress);
  struct stat hit;
  ASSERT_EQ(0, stat(made.c_str(), &hit));
  EXPECT_EQ(first.st_ino, hit.st_ino);
  EXPECT_GT(hit.st_mtime, time(nullptr) - 60) << "a hit marks the file used now";

  // Another rate, or the pitch let go, is a sound of its own.
  const std::string other = Ask(0.8);
  EXPECT_NE("", other) << Error;
  EXPECT_NE(made, other);
  EXPECT_EQ(2u, Names().size());
}

TEST_F(StretchCacheTest, BoundRemovesTheLeastRecentlyUsedOfItsOwnFilesOnly) {
  const std::string used = Ask(0.75);  // the real song's, used long ago then asked again
  ASSERT_NE("", used) << Error;
  const std::string first = Ask(0.8);  // made once to know its size, then made again below
  ASSERT_NE("", first) << Error;
  const long long bytes = static_cast<long long>(fs::file_size(used) + fs::file_size(first));
  fs::remove(first);
  SetAge(used, 9000);
  ASSERT_EQ(used, Ask(0.75));
  Put(CacheName('a'), 1000, 8000);  // the oldest
  Put(CacheName('b'), 1000, 7000);
  Put(CacheName('c'), 1000, 10);    // used lately
  Put("." + CacheName('d') + ".1234.part", 1000, 3 * 24 * 3600);  // a maker that never finished
  Put("." + CacheName('e') + ".5678.part", 1000, 10);             // one making now
  // Not the cache's: kept whatever their age and size.
  const std::vector<std::string> foreign = {"notes.txt", "stretched-song.flac", CacheName('A'),
                                            CacheName('a', "75"), "." + CacheName('f') + ".part"};
  for (const std::string& name : foreign) Put(name, 5000, 99999);
  fs::create_directory(fs::path(Cache) / CacheName('g'));

  // Room for the two real ones and one and a half more: the two oldest go, not the part.
  const std::string made = Ask(0.8, bytes + 1500);
  ASSERT_NE("", made) << Error;
  std::set<std::string> expected(foreign.begin(), foreign.end());
  expected.insert({fs::path(used).filename().string(), fs::path(made).filename().string(), CacheName('c'),
                   CacheName('g'), "." + CacheName('e') + ".5678.part"});
  EXPECT_EQ(expected, Names());
}

TEST_F(StretchCacheTest, FailureLeavesNoFileUnderItsNames) {
  // A full disk.
  fs::create_directories(Cache);
  if (getuid() == 0 && mount("tmpfs", Cache.c_str(), "tmpfs", 0, "size=16k") == 0) {
    const std::string path = Ask(0.5);
    const std::set<std::string> names = Names();
    umount(Cache.c_str());
    EXPECT_EQ("", path);
    EXPECT_NE(std::string::npos, Error.find("no room left on the disk")) << Error;
    EXPECT_EQ(std::set<std::string>{}, names);
  }
  // Stopped half way.
  const std::atomic<bool> stop{true};
  EXPECT_EQ("", Ask(0.5, StretchCacheBytes, &stop));
  EXPECT_EQ("stopped", Error);
  EXPECT_EQ(std::set<std::string>{}, Names());
  // A file where the folder should be.
  fs::remove_all(Cache);
  std::ofstream(Cache) << "not a folder";
  EXPECT_EQ("", Ask(0.5));
  EXPECT_NE(std::string::npos, Error.find("cache folder")) << Error;
  EXPECT_EQ(std::string::npos, Error.find('\n'));
  EXPECT_EQ(12u, fs::file_size(Cache));
}

}  // namespace
