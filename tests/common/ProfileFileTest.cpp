#include "common/ProfileFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// GBK bytes as the Windows version writes them: "真" is D5 E6, "假" BC D9.
const std::string kSettings =
    "; kestrova settings\r\n"
    "Orphan=1\r\n"
    "[Main]\r\n"
    "Name = \xD5\xE6 \r\n"
    "; note=kept\r\n"
    "\tPadded\t=\t v \t\r\n"
    "Quoted=\"  x  \"\r\n"
    "Single='y'\r\n"
    "Mixed=\"z'\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "a line without equals\r\n"
    "\r\n"
    "[OtherWindow]\r\n"
    "Left=10\r\n";

TEST(ProfileFileTest, ReadsEntriesTheWayWindowsProfilesDo) {
  ProfileFile profile = ProfileFile::FromBytes(kSettings);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"Main", "Name", "真"},
      {"MAIN", "name", "真"},
      {"main", "PADDED", "v"},
      {"Main", "Quoted", "  x  "},
      {"Main", "Single", "y"},
      {"Main", "Mixed", "\"z'"},
      {"Main", "Dup", "first"},
      {"otherwindow", "LEFT", "10"},
      {"Main", "; note", std::nullopt},
      {"Main", "note", std::nullopt},
      {"Main", "a line without equals", std::nullopt},
      {"Main", "Left", std::nullopt},
      {"Missing", "Name", std::nullopt},
      // Lines before the first header belong to no section.
      {"", "Orphan", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(profile.Get(c.section, c.key), c.value);
  }
}

TEST(ProfileFileTest, RewriteKeepsEveryLineItDoesNotChange) {
  EXPECT_EQ(ProfileFile::FromBytes(kSettings).ToBytes(), kSettings);
}

TEST(ProfileFileTest, SetOverwritesInPlaceAndAppendsWhatIsNew) {
  ProfileFile profile = ProfileFile::FromBytes(kSettings);
  profile.Set("main", "Name", "假");          // existing key, section named in another case
  profile.Set("Main", "Dup", "third");        // only the first of two lines changes
  profile.Set("Main", "New", "1");            // after the last entry, before the blank line
  profile.Set("otherwindow", "Top", "5");     // at the end of the last section
  profile.Set("Added", "k", "v");             // a new section at the end of the file
  EXPECT_EQ(profile.ToBytes(),
            "; kestrova settings\r\n"
            "Orphan=1\r\n"
            "[Main]\r\n"
            "Name=\xBC\xD9\r\n"
            "; note=kept\r\n"
            "\tPadded\t=\t v \t\r\n"
            "Quoted=\"  x  \"\r\n"
            "Single='y'\r\n"
            "Mixed=\"z'\r\n"
            "Dup=third\r\n"
            "Dup=second\r\n"
            "a line without equals\r\n"
            "New=1\r\n"
            "\r\n"
            "[OtherWindow]\r\n"
            "Left=10\r\n"
            "Top=5\r\n"
            "[Added]\r\n"
            "k=v\r\n");
  EXPECT_EQ(profile.Get("MAIN", "name"), "假");
  EXPECT_EQ(profile.Get("added", "K"), "v");
}

TEST(ProfileFileTest, LineEndsAndEncodingsOnInput) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string rewritten;
  };
  const Case cases[] = {
      // Lines nobody sets are written back as they were read.
      {"LF only", "[A]\nk=\xD5\xE6\n", "[A]\nk=\xD5\xE6\n"},
      {"no final line end", "[A]\r\nk=\xD5\xE6", "[A]\r\nk=\xD5\xE6"},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBF[A]\r\nk=\xE7\x9C\x9F\r\n", "\xEF\xBB\xBF[A]\r\nk=\xE7\x9C\x9F\r\n"},
      {"UTF-8 without a mark", "[A]\r\nk=\xE7\x9C\x9F\r\n", "[A]\r\nk=\xE7\x9C\x9F\r\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileFile profile = ProfileFile::FromBytes(c.bytes);
    EXPECT_EQ(profile.ToBytes(), c.rewritten);
    if (!c.bytes.empty()) {
      EXPECT_EQ(profile.Get("a", "K"), "真");
    }
  }
}

// Keys of other windows and programs survive a save byte for byte, even when
// their bytes are not valid GBK; a UTF-8 file keeps its encoding, so its
// Chinese section names are found and not turned into mojibake.
TEST(ProfileFileTest, SaveKeepsForeignBytesAndTheFilesEncoding) {
  const std::string gbkWithBadBytes =
      "[other]\r\nraw=\x80\xFF\xD5\r\n[\xD1\xA1\xD4\xF1\xBF\xF2]\nold=1\n";  // [选择框] in GBK, LF ends
  ProfileFile gbk = ProfileFile::FromBytes(gbkWithBadBytes);
  gbk.Set("选择框", "新", "真");
  EXPECT_EQ(gbk.ToBytes(), "[other]\r\nraw=\x80\xFF\xD5\r\n[\xD1\xA1\xD4\xF1\xBF\xF2]\nold=1\n\xD0\xC2=\xD5\xE6\r\n");

  const std::string utf8 = "[选择框]\r\n选择框_过滤ST=假\r\n[其他]\r\n键=值\r\n";
  ProfileFile profile = ProfileFile::FromBytes(utf8);
  EXPECT_EQ(profile.Get("选择框", "选择框_过滤ST"), "假");
  profile.Set("选择框", "选择框_过滤ST", "真");
  profile.Set("编辑框", "编辑框_黑名单", "|ST甲");
  EXPECT_EQ(profile.ToBytes(), "[选择框]\r\n选择框_过滤ST=真\r\n[其他]\r\n键=值\r\n[编辑框]\r\n编辑框_黑名单=|ST甲\r\n");
}

TEST(ProfileFileTest, NewProfileWritesGbkWithCrLf) {
  ProfileFile loaded = ProfileFile::FromBytes("");
  loaded.Set("S", "k", "真");
  EXPECT_EQ(loaded.ToBytes(), "[S]\r\nk=\xD5\xE6\r\n");

  // A profile that was never read behaves the same.
  ProfileFile fresh;
  fresh.Set("S", "k", "真");
  EXPECT_EQ(fresh.Get("s", "K"), std::optional<std::string>("真"));
  EXPECT_EQ(fresh.ToBytes(), "[S]\r\nk=\xD5\xE6\r\n");
}

class ProfileFileDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("kestrova-profile-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    ASSERT_TRUE(fs::create_directories(dir_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  fs::path dir_;
};

TEST_F(ProfileFileDiskTest, SaveAndLoadRoundTrip) {
  fs::path file = dir_ / "config.ini";
  ProfileFile profile = ProfileFile::FromBytes(kSettings);
  profile.Set("Main", "Name", "过滤*ST和ST");
  ASSERT_TRUE(profile.Save(file));
  EXPECT_EQ(ReadBytes(file), profile.ToBytes());

  ProfileFile reloaded = ProfileFile::Load(file);
  EXPECT_EQ(reloaded.Get("main", "name"), "过滤*ST和ST");
  EXPECT_EQ(reloaded.Get("OtherWindow", "Left"), "10");
  EXPECT_EQ(reloaded.ToBytes(), profile.ToBytes());

  // Saving again replaces the whole file and leaves no temporary behind.
  reloaded.Set("Main", "Name", "x");
  ASSERT_TRUE(reloaded.Save(file));
  EXPECT_EQ(ProfileFile::Load(file).Get("Main", "Name"), "x");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ProfileFileDiskTest, MissingFileLoadsEmpty) {
  for (const fs::path& path : {dir_ / "absent.ini", dir_}) {
    SCOPED_TRACE(path.string());
    ProfileFile profile = ProfileFile::Load(path);
    EXPECT_EQ(profile.ToBytes(), "");
    EXPECT_EQ(profile.Get("Main", "Name"), std::nullopt);
    profile.Set("Main", "Name", "v");
    EXPECT_EQ(profile.ToBytes(), "[Main]\r\nName=v\r\n");
  }
  EXPECT_FALSE(ProfileFile::FromBytes("[A]\r\n").Save(dir_ / "no-such-folder" / "config.ini"));
}

}  // namespace
}  // namespace kestrova
