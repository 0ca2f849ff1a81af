#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace kestrova {
namespace {

// Threads saving the same file at once: every save succeeds, the file ends up
// as one whole save, and no temporary file is left behind.
TEST(AtomicFileTest, ConcurrentSavesOfOneFileNeverMix) {
  test::TempDir dir;
  const std::filesystem::path file = dir.Path() / "data.pr";
  std::vector<std::string> contents;
  for (char c = 'a'; c < 'a' + 8; ++c) {
    contents.emplace_back(200000, c);
  }
  std::vector<std::thread> savers;
  std::atomic<int> failures{0};
  for (const std::string& content : contents) {
    savers.emplace_back([&, content] {
      for (int i = 0; i < 5; ++i) {
        failures += WriteFileAtomically(file, content) ? 0 : 1;
      }
    });
  }
  for (std::thread& saver : savers) {
    saver.join();
  }
  EXPECT_EQ(failures.load(), 0);
  std::string saved = ReadWholeFile(file).value_or("");
  EXPECT_NE(std::find(contents.begin(), contents.end(), saved), contents.end());
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace kestrova
