// What a first start finds on disk: the run directory it prepares, the
// message that names the real repair, and the desktop launcher.
#include "shell/StartupFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/AtomicFile.h"
#include "shell/RunDirectory.h"
#include "support/TempDir.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

TEST(RunDirectoryTest, FirstStartPreparesOnlyANewOrEmptyFolder) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> arrange;
    bool dataAfter;
  };
  const Case cases[] = {
      {"does not exist", [](const fs::path&) {}, true},
      {"nested and new", [](const fs::path&) {}, true},
      {"exists and empty", [](const fs::path& p) { fs::create_directories(p); }, true},
      {"holds other files", [](const fs::path& p) {
         fs::create_directories(p);
         WriteFileAtomically(p / "config.ini", "[x]\r\n");
       }, false},
      {"already prepared", [](const fs::path& p) { fs::create_directories(p / "data"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path runDirectory = dir.Path() / c.name / (std::string(c.name) == "nested and new" ? "a/b" : "");
    c.arrange(runDirectory);
    PrepareRunDirectory(runDirectory);
    EXPECT_EQ(fs::is_directory(runDirectory / "data"), c.dataAfter);
  }
}

// A writable program folder is the run directory of an unpacked program;
// the package's layout (bin beside share/kestrova) never is, even for root,
// and its shipped files are read from share/kestrova.
TEST(RunDirectoryTest, InstalledProgramKeepsItsFilesInTheUserFolder) {
  test::TempDir dir;
  const fs::path unpacked = dir.Path() / "kestrova";
  const fs::path installedBin = dir.Path() / "usr" / "bin";
  fs::create_directories(unpacked);
  fs::create_directories(installedBin);
  fs::create_directories(dir.Path() / "usr" / "share" / "kestrova");
  const fs::path lonelyBin = dir.Path() / "opt" / "bin";  // a bin without share/kestrova
  fs::create_directories(lonelyBin);

  EXPECT_FALSE(IsInstalledProgram(unpacked));
  EXPECT_EQ(ChooseRunDirectory(unpacked, std::nullopt), unpacked);
  EXPECT_EQ(ShippedFilesFolder(unpacked), unpacked);
  EXPECT_FALSE(IsInstalledProgram(lonelyBin));
  EXPECT_EQ(ChooseRunDirectory(lonelyBin, std::nullopt), lonelyBin);

  EXPECT_TRUE(IsInstalledProgram(installedBin));
  EXPECT_EQ(ChooseRunDirectory(installedBin, std::nullopt), UserDataFolder());
  EXPECT_EQ(ShippedFilesFolder(installedBin), dir.Path() / "usr" / "share" / "kestrova");
  EXPECT_EQ(ChooseRunDirectory(installedBin, dir.Path() / "mine"), dir.Path() / "mine") << "--run-dir still wins";
}

// An installed program's folder in the user's data, where the user put an
// endpoints.ini before the first start, still gets its data folder.
TEST(RunDirectoryTest, TheUserDataFolderGetsItsDataFolderWhateverItHolds) {
  test::TempDir dir;
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string saved = before != nullptr ? before : "";
  ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  const fs::path own = UserDataFolder();
  ASSERT_EQ(own, dir.Path() / "kestrova");
  fs::create_directories(own);
  WriteFileAtomically(own / "endpoints.ini", "[endpoints]\r\nserver_address=192.168.1.20\r\n");
  EXPECT_TRUE(PrepareRunDirectory(own));
  EXPECT_TRUE(fs::is_directory(own / "data"));
  EXPECT_TRUE(fs::exists(own / "endpoints.ini"));
  if (before != nullptr) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST(StartupFilesTest, MissingFilesMessageNamesTheRealRepair) {
  std::string text = kMissingFilesText;
  EXPECT_TRUE(text.starts_with("数据库文件没有找到,请将软件解压出来才能使用"));
  EXPECT_NE(text.find("scripts/run"), std::string::npos);
  EXPECT_EQ(text.find("example"), std::string::npos);
  EXPECT_EQ(text.find("http"), std::string::npos);
}

// Reads an Exec value back the way desktops do: string escapes first, then the
// quoting, then the field codes.
std::vector<std::string> ReadExec(const std::string& value) {
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      char next = value[++i];
      switch (next) {
        case 'n': unescaped += '\n'; break;
        case 't': unescaped += '\t'; break;
        case 'r': unescaped += '\r'; break;
        case 's': unescaped += ' '; break;
        case '\\': unescaped += '\\'; break;
        default:  // not a string escape: left for the quoting
          unescaped += '\\';
          unescaped += next;
      }
    } else {
      unescaped += value[i];
    }
  }
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false;
  bool inArgument = false;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    char c = unescaped[i];
    if (quoted && c == '\\' && i + 1 < unescaped.size()) {
      current += unescaped[++i];
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (c == ' ' && !quoted) {
      if (inArgument) {
        arguments.push_back(current);
      }
      current.clear();
      inArgument = false;
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      current += '%';
      ++i;
      inArgument = true;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) {
    arguments.push_back(current);
  }
  return arguments;
}

std::string KeyOf(const std::string& entry, const std::string& key) {
  std::size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) {
    return {};
  }
  at += key.size() + 2;
  return entry.substr(at, entry.find('\n', at) - at);
}

TEST(StartupFilesTest, LauncherStartsTheProgramOnItsRunDirectory) {
  test::TempDir dir;
  const char* folders[] = {"plain", "with blanks", "100% sure", "$HOME and `x`", "back\\slash", "quote\"d 'too'"};
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    fs::path runDirectory = dir.Path() / folder;
    fs::path executable = runDirectory / "bin dir" / "kestrova";
    ASSERT_TRUE(WriteDesktopLauncher(dir.Path(), "Kestra", executable, runDirectory));
    std::string entry = ReadWholeFile(dir.Path() / "Kestra.desktop").value_or("");
    EXPECT_EQ(ReadExec(KeyOf(entry, "Exec")),
              (std::vector<std::string>{executable.string(), "--run-dir", runDirectory.string()}));
    std::string path = KeyOf(entry, "Path");
    EXPECT_EQ(path.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace kestrova
