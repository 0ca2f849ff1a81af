#pragma once
// A fresh folder under the system's temporary folder, removed afterwards.
#include <filesystem>

namespace kestrova::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kestrova::test
