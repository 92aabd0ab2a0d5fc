/*
 * Tests how the program finds its data files in a list of folders: the given first folder, then
 * folders derived from the program's path. Each case builds real folders under a fresh temporary
 * directory and checks which folder FindDataFile answers with.
 */
#include "platform/data_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class DataFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the string is passed as writable data.
    std::string name = (fs::temp_directory_path() / "data-folders-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name;
    // As installed under a prefix, and as in the build tree: the program in bin/.
    folders_ = FoldersBesideProgram(root_ / "here", root_ / "bin" / "demo");
    for (const fs::path& folder : folders_) fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Creates a one-byte file; only its presence matters.
  void Put(int folder, const std::string& name) { std::ofstream(folders_[folder] / name) << "x"; }

  fs::path root_;
  DataFolders folders_;
};

TEST_F(DataFoldersTest, TheProgramsFoldersComeAfterTheFirst) {
  // The installed folder is share/demo next to bin and the build tree's is bin/data. The '..'
  // stays unresolved in the path.
  const DataFolders expected{root_ / "here", root_ / "bin/../share/demo", root_ / "bin/data"};
  EXPECT_EQ(folders_, expected);
  // With an empty program path, only the first folder is searched.
  EXPECT_EQ(FoldersBesideProgram("first", ""), DataFolders{"first"});
}

// Folders: 0 the current one, 1 the installed data, 2 data/ beside the program.
TEST_F(DataFoldersTest, TheFirstFolderHoldingAnyDataFileSuppliesTheWholeSet) {
  const std::vector<std::string> set(DataFileNames.begin(), DataFileNames.end());
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> held;  // the files each folder holds
    int found;                                   // the folder every file is read from
  };
  const Case cases[] = {
      {"a set in the current folder, as before", {set, set, set}, 0},
      {"part of a set there: the rest is missing, not taken from the installed set",
       {{"data.002"}, set, set},
       0},
      {"a file of another name there is no part of a set", {{"readme.txt"}, set, set}, 1},
      {"none there: the installed set", {{}, set, set}, 1},
      {"part of the installed set: not mixed with the build tree's", {{}, {"data.000"}, set}, 1},
      {"only the build tree's set", {{}, {}, set}, 2},
      {"none anywhere: the current folder, so the failure is reported as before", {{}, {}, {}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every folder is emptied and refilled for each case, so files from the previous case do not
    // remain.
    for (std::size_t folder = 0; folder < c.held.size(); ++folder) {
      fs::remove_all(folders_[folder]);
      fs::create_directories(folders_[folder]);
      for (const std::string& name : c.held[folder]) Put(static_cast<int>(folder), name);
    }
    for (const std::string& name : set) {
      // Every name of the set must resolve to the same folder, including names that folder lacks.
      EXPECT_EQ(FindDataFile(folders_, name), (folders_[c.found] / name).string()) << name;
    }
  }
}

TEST_F(DataFoldersTest, ANameWithAFolderIsNotLookedUpElsewhere) {
  fs::create_directories(folders_[1] / "sub");
  Put(1, "sub/data.000");
  // A name with a folder part resolves against the first folder even when only another folder
  // holds it, and '..' is kept as written.
  EXPECT_EQ(FindDataFile(folders_, "sub/data.000"), (folders_[0] / "sub/data.000").string());
  EXPECT_EQ(FindDataFile(folders_, "../share/demo/sub/data.000"),
            (folders_[0] / "../share/demo/sub/data.000").string());
}

}  // namespace
