#pragma once
// A property a reader promises, checked on every fuzz input: a broken one
// aborts, which the fuzzer keeps as a finding and a replay reports as a
// failed test.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                             \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (false)

namespace kestrova::fuzz {

inline std::string_view BytesOf(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A file of this process holding `bytes`, for readers that take a path; the
// folder goes when the process ends.
inline std::filesystem::path FileWith(std::string_view bytes, std::string_view name) {
  struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kestrova-fuzz-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  std::filesystem::path file = folder.path / name;
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

}  // namespace kestrova::fuzz
