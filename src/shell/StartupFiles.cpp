#include "shell/StartupFiles.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/AtomicFile.h"

namespace kestrova {

std::filesystem::path AnnouncementDatabasePath(const std::filesystem::path& runDirectory) {
  return runDirectory / "data" / "stann.db";
}

namespace {

constexpr char kTemplateSql[] =
    "PRAGMA page_size=1024;"
    "PRAGMA encoding='UTF-8';"
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE stann (id INTEGER PRIMARY KEY, stname TEXT, leixing TEXT, title TEXT, sid TEXT, "
    "ann_code TEXT, url TEXT, data_time TEXT, send_flag INTEGER);";

bool CreateDatabase(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db, kTemplateSql, nullptr, nullptr, nullptr);
  }
  int closeRc = sqlite3_close(db);
  return rc == SQLITE_OK && closeRc == SQLITE_OK;
}

}  // namespace

TemplateResult EnsureTemplateDatabase(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    return TemplateResult::AlreadyThere;
  }
  std::filesystem::path temp = path;
  temp += ".new";
  std::filesystem::remove(temp, ec);
  bool ok = CreateDatabase(temp);
  if (ok) {
    // A directory standing at `path` makes the rename fail, as it should.
    std::filesystem::rename(temp, path, ec);
    ok = !ec;
  }
  if (!ok) {
    std::filesystem::remove(temp, ec);
    std::filesystem::path wal = temp;
    wal += "-wal";
    std::filesystem::remove(wal, ec);
    std::filesystem::path shm = temp;
    shm += "-shm";
    std::filesystem::remove(shm, ec);
    return TemplateResult::Failed;
  }
  return TemplateResult::Written;
}

std::optional<std::filesystem::path> FindDesktopFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return std::nullopt;
  }
  std::filesystem::path homeFolder(home);
  std::filesystem::path candidate = homeFolder / "Desktop";
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path dirsFile =
      (configHome != nullptr && *configHome != '\0' ? std::filesystem::path(configHome) : homeFolder / ".config") /
      "user-dirs.dirs";
  if (auto content = ReadWholeFile(dirsFile)) {
    std::istringstream lines(*content);
    std::string line;
    while (std::getline(lines, line)) {
      constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
      if (!line.starts_with(kKey)) {
        continue;
      }
      std::string value = line.substr(kKey.size());
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      if (value.starts_with("$HOME")) {
        value = homeFolder.string() + value.substr(5);
      }
      candidate = value;
    }
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(candidate, ec)) {
    return std::nullopt;
  }
  return candidate;
}

std::string DesktopStringValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string DesktopExecArgument(std::string_view argument) {
  // Readers undo the string escapes first and the quoting second, so the
  // quoting is applied first here.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
    } else if (c == '%') {
      quoted += '%';
    }
    quoted += c;
  }
  quoted += '"';
  return DesktopStringValue(quoted);
}

bool WriteDesktopLauncher(const std::filesystem::path& desktopFolder, const std::string& name,
                          const std::filesystem::path& executable, const std::filesystem::path& runDirectory) {
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + DesktopStringValue(name) +
                      "\nExec=" + DesktopExecArgument(executable.string()) + " --run-dir " +
                      DesktopExecArgument(runDirectory.string()) + "\nPath=" +
                      DesktopStringValue(runDirectory.string()) + "\nTerminal=false\nCategories=Office;Finance;\n";
  std::filesystem::path file = desktopFolder / (name + ".desktop");
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (!WriteFileAtomically(file, entry)) {
    return false;
  }
  std::filesystem::permissions(file, std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::add, ec);
  return true;
}

}  // namespace kestrova
