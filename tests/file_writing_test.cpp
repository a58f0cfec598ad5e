// Whole files and folders in a temporary folder: a write replaces a file whole or not at all and
// leaves no temporary file, a copy never replaces what stands at its place, and folders are made
// with their parents, naming what stands in the way.
#include "platform/file_writing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileWritingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korundel-writing-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    Root = pattern;
  }
  void TearDown() override { fs::remove_all(Root); }

  std::string Path(const std::string& name) const { return Root + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  std::string Read(const std::string& name) const {
    std::ifstream file(Path(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }

  // The names in the folder, hidden ones included, sorted and separated by spaces.
  std::string Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Root)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) listing += (listing.empty() ? "" : " ") + name;
    return listing;
  }

  std::string Root;
};

// Bytes unlike any shorter run of themselves, so a cut or a stale tail shows.
std::string Pattern(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
  return bytes;
}

TEST_F(FileWritingTest, AWriteReplacesTheFileWholeAndAReaderKeepsTheOldOne) {
  const std::string old = Pattern(100'000, 'a');
  Write("file", old);
  const int reader = open(Path("file").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_LE(0, reader);

  std::string error;
  ASSERT_TRUE(WriteWholeFile(Path("file"), "short", error)) << error;
  EXPECT_EQ("short", Read("file"));
  EXPECT_EQ("file", Listing());
  // The old file was never written into: one who had it open reads it all as it was.
  std::string seen(old.size() + 1, '\0');
  EXPECT_EQ(static_cast<ssize_t>(old.size()), pread(reader, seen.data(), seen.size(), 0));
  seen.resize(old.size());
  EXPECT_EQ(old, seen);
  close(reader);
}

// A disk that fills up halfway: files may grow to 4 KiB only (in a child process, whose limit
// ends with it).
TEST_F(FileWritingTest, AWriteThatFailsLeavesTheOldFileAndNoTemporaryFile) {
  Write("file", "old contents");
  int pipeFds[2];
  ASSERT_EQ(0, pipe(pipeFds));
  const pid_t child = fork();
  ASSERT_LE(0, child);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool written = WriteWholeFile(Path("file"), Pattern(65'536, 'x'), error);
    (void)!write(pipeFds[1], error.data(), error.size());
    _exit(written ? 1 : 0);
  }
  close(pipeFds[1]);
  std::string error;
  char buffer[512];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, got);
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write didn't fail";
  EXPECT_EQ(0u, error.find("can't write " + Path(".file."))) << error;
  EXPECT_EQ("old contents", Read("file"));
  EXPECT_EQ("file", Listing());
}

TEST_F(FileWritingTest, ACopyIsWholeAndNeverReplacesWhatStandsThere) {
  // Larger than one read, so that every piece is copied.
  const std::string song = Pattern(200'000, 's');
  Write("song", song);
  Write("other", "another song");
  std::string error;
  ASSERT_TRUE(CopyToNewFile(Path("song"), Path("copy"), error)) << error;
  EXPECT_EQ(song, Read("copy"));
  struct stat st;
  ASSERT_EQ(0, stat(Path("copy").c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 07777);

  // Someone made the file meanwhile: theirs stays, and that is no failure.
  EXPECT_TRUE(CopyToNewFile(Path("other"), Path("copy"), error)) << error;
  EXPECT_EQ(song, Read("copy"));
  EXPECT_FALSE(CopyToNewFile(Path("missing"), Path("new"), error));
  EXPECT_NE(std::string::npos, error.find(Path("missing"))) << error;
  EXPECT_EQ("copy other song", Listing());
}

TEST_F(FileWritingTest, FoldersAreMadeWithTheirParents) {
  FolderFailure failure;
  ASSERT_TRUE(MakeFolders(Path("a/b/c"), failure)) << failure.Path;
  EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
  // Made already: nothing to do, also through a link to a folder.
  ASSERT_EQ(0, symlink("a/b", Path("link").c_str()));
  EXPECT_TRUE(MakeFolders(Path("a/b/c"), failure)) << failure.Path;
  EXPECT_TRUE(MakeFolders(Path("link/c/d"), failure)) << failure.Path;
  EXPECT_TRUE(fs::is_directory(Path("a/b/c/d")));
}

TEST_F(FileWritingTest, WhatStandsWhereAFolderShouldBeIsNamedAndLeftAlone) {
  const struct {
    const char* Name;
    const char* Link;    // "a" is this link, or a file where nullptr
    const char* Folder;  // to make
  } cases[] = {
      {"the folder is a file", nullptr, "a"},
      {"a parent is a file", nullptr, "a/b/c"},
      {"a parent is a link to nothing", "nowhere", "a/b"},
  };
  for (const auto& c : cases) {
    fs::remove_all(Path("a"));
    if (c.Link) {
      ASSERT_EQ(0, symlink(c.Link, Path("a").c_str())) << c.Name;
    } else {
      Write("a", "mine");
    }
    FolderFailure failure;
    EXPECT_FALSE(MakeFolders(Path(c.Folder), failure)) << c.Name;
    EXPECT_EQ(Path("a"), failure.Path) << c.Name;
    EXPECT_TRUE(failure.NotAFolder) << c.Name;
    EXPECT_EQ("a", Listing()) << c.Name;
    if (!c.Link) {
      EXPECT_EQ("mine", Read("a")) << c.Name;
    }
  }
  // Where mkdir itself fails, the first folder it couldn't make, with its errno: /sys takes no
  // new folder, not even from root.
  FolderFailure failure;
  EXPECT_FALSE(MakeFolders("/sys/korundel-test/inner", failure));
  EXPECT_EQ("/sys/korundel-test", failure.Path);
  EXPECT_FALSE(failure.NotAFolder);
  EXPECT_NE(0, failure.Error);
}

TEST(FolderOf, IsTheFolderAPathLiesIn) {
  const struct {
    const char* Path;
    const char* Folder;
  } cases[] = {
      {"settings.ini", "."},    {"/settings.ini", "/"},     {"//settings.ini", "/"},
      {"a/b/settings.ini", "a/b"}, {"/a//settings.ini", "/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Folder, FolderOf(c.Path)) << c.Path;
}

}  // namespace
