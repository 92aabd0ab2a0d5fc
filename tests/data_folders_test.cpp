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
    std::string name = (fs::temp_directory_path() / "data-folders-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name;
    // As installed under a prefix, and as in the build tree: the program in bin/.
    folders_ = FoldersBesideProgram(root_ / "here", root_ / "bin" / "demo");
    for (const fs::path& folder : folders_) fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Put(int folder, const std::string& name) { std::ofstream(folders_[folder] / name) << "x"; }

  fs::path root_;
  DataFolders folders_;
};

TEST_F(DataFoldersTest, TheProgramsFoldersComeAfterTheFirst) {
  const DataFolders expected{root_ / "here", root_ / "bin/../share/demo", root_ / "bin/data"};
  EXPECT_EQ(folders_, expected);
  EXPECT_EQ(FoldersBesideProgram("first", ""), DataFolders{"first"});
}

TEST_F(DataFoldersTest, TheFirstFolderHoldingTheFileIsTaken) {
  struct Case {
    const char* name;
    std::vector<int> holding;  // the folders the file is put in
    int found;                 // the folder it is read from
  };
  const Case cases[] = {
      {"everywhere: the current folder, as before", {0, 1, 2}, 0},
      {"installed and in the build tree", {1, 2}, 1},
      {"installed only", {1}, 1},
      {"build tree only", {2}, 2},
      {"nowhere: the current folder's name, so its failure is reported as before", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "data.00" + std::to_string(&c - cases);
    for (int folder : c.holding) Put(folder, name);
    EXPECT_EQ(FindDataFile(folders_, name), (folders_[c.found] / name).string());
  }
}

TEST_F(DataFoldersTest, ANameWithAFolderIsNotLookedUpElsewhere) {
  fs::create_directories(folders_[1] / "sub");
  Put(1, "sub/data.000");
  EXPECT_EQ(FindDataFile(folders_, "sub/data.000"), (folders_[0] / "sub/data.000").string());
  EXPECT_EQ(FindDataFile(folders_, "../share/demo/sub/data.000"),
            (folders_[0] / "../share/demo/sub/data.000").string());
}

}  // namespace
