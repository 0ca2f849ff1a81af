// The watch file: the Windows version's files load and save back unchanged,
// awkward remarks keep their columns, saves are whole-file and keep a backup
// when the list was emptied.
#include <gtest/gtest.h>

#include <fstream>

#include "WatchHarness.h"
#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "watchlist/WatchColumns.h"
#include "watchlist/WatchFile.h"

namespace kestrova {
namespace {

const std::string kTitles = "序号,股票代码,股票名称,当前涨幅,最新价,提醒价,成交额,提醒3,标记,备注,提醒2\r\n";

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(WatchFileTest, WindowsFileLoadsAndSavesBackByteIdentical) {
  test::WatchHarness h;
  const std::string windowsFile = Utf8ToGbk(kTitles +
                                            "1,600123,*ST兰花,-1.2%,13.4,12.5,3.21亿,,0重点,重整预期 年报扭亏,\r\n"
                                            "2,000001,平安银行,0.5%,11.49,10,0.8123,9,2事件,,10.5\r\n"
                                            "3,300001,,,,,,,,,\r\n");
  const std::filesystem::path file = WatchFile::PathIn(h.dir.Path());
  WriteBytes(file, windowsFile);

  h.watch().records.LoadWatchFile();
  ASSERT_EQ(h.watch().list.RowCount(), 3);
  EXPECT_EQ(h.Cell("600123", watch::kColName), "*ST兰花");
  EXPECT_EQ(h.Cell("000001", watch::kColAlert2), "10.5");
  EXPECT_EQ(h.Cell("000001", watch::kColAlert3), "9");
  EXPECT_EQ(h.Cell("000001", watch::kColTurnover), "0.8123");

  std::filesystem::remove(file);
  h.watch().records.SaveWatchFile();
  EXPECT_EQ(ReadWholeFile(file).value_or(""), windowsFile);
}

TEST(WatchFileTest, FileRowsFollowTheLinesWhateverTheFirstLineHolds) {
  struct Case {
    std::string text;
    std::vector<std::string> codes;
  };
  for (const Case& c : {Case{"", {}},
                        Case{"anything at all\r\n", {}},
                        Case{"1,600001\r\n1,600002,甲\r\n", {"600002"}},
                        Case{"x\r\n1,600003\r\n", {"600003"}},
                        Case{"x\r\n1,600004", {"600004"}},
                        Case{"x\r\n1,600005,a,b,c,d,e,f,g,h,i,j,beyond,more\r\n", {"600005"}},
                        Case{"x\n1,600006\n1,600007\n", {"600006", "600007"}},
                        Case{"x\n1,600008\r\n1,600009", {"600008", "600009"}}}) {
    std::vector<WatchRow> rows = ParseWatchFile(c.text);
    std::vector<std::string> codes;
    for (const WatchRow& row : rows) {
      codes.push_back(row.Code());
    }
    EXPECT_EQ(codes, c.codes) << c.text;
  }
  std::vector<WatchRow> extra = ParseWatchFile("t\r\n1,600005,a,b,c,d,e,f,g,h,i,j,beyond\r\n");
  EXPECT_EQ(extra[0].Cell(watch::kColAlert2), "i") << "parts beyond the last column are dropped";
}

// A file whose lines end with LF alone loads whole and is written back with
// LF: the next save never loses the list.
TEST(WatchFileTest, AnLfFileLoadsWholeAndIsWrittenBackAsItWas) {
  test::TempDir dir;
  FakeClock clock(MakeMarketTime(2026, 12, 14, 12, 0, 0));
  Shell shell(clock, {});
  WatchFile file(dir.Path(), shell);
  std::filesystem::create_directories(WatchFile::PathIn(dir.Path()).parent_path());
  ASSERT_TRUE(WriteFileAtomically(WatchFile::PathIn(dir.Path()), "t\n1,600001,,,,,,,,,\n2,600002,,,,,,,,,\n"));

  std::vector<WatchRow> rows = file.LoadWatchFile();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(file.SaveWatchFile(rows, false));
  std::string written = ReadWholeFile(WatchFile::PathIn(dir.Path())).value_or("");
  EXPECT_EQ(written.find('\r'), std::string::npos) << "LF as the file had it";
  EXPECT_EQ(ParseWatchFile(written).size(), 2u);
}

TEST(WatchFileTest, RemarkWithCommaAndLineBreakKeepsEveryColumnInPlace) {
  test::WatchHarness h;
  h.Add("600123", "12.5", "11", "10", "  重整,预期\r\n\r\n   \r\n第二行,好  ");
  EXPECT_EQ(h.Cell("600123", watch::kColRemark), "重整，预期 第二行，好");
  EXPECT_NE(h.form().Caption(watchform::kStatusBar1).find("全角"), std::string::npos)
      << "the user is told the remark was changed";

  h.watch().records.LoadWatchFile();
  ASSERT_EQ(h.watch().list.RowCount(), 1);
  EXPECT_EQ(h.Cell("600123", watch::kColRemark), "重整，预期 第二行，好");
  EXPECT_EQ(h.Cell("600123", watch::kColAlert1), "12.5");
  EXPECT_EQ(h.Cell("600123", watch::kColAlert2), "11");
  EXPECT_EQ(h.Cell("600123", watch::kColAlert3), "10");
  std::string bytes = ReadWholeFile(WatchFile::PathIn(h.dir.Path())).value_or("");
  EXPECT_EQ(GbkToUtf8(bytes), kTitles + "1,600123,,,,12.5,,10,,重整，预期 第二行，好,11\r\n");
}

TEST(WatchFileTest, ClearAllKeepsTheFileUntilTheNextSaveWhichKeepsABackup) {
  test::WatchHarness h;
  h.Add("600001", "1", "1", "1");
  h.Add("600002", "1", "1", "1");
  const std::filesystem::path file = WatchFile::PathIn(h.dir.Path());
  const std::string twoRows = ReadWholeFile(file).value_or("");

  h.watch().records.ClearAll();
  EXPECT_EQ(h.watch().list.RowCount(), 0);
  EXPECT_EQ(ReadWholeFile(file).value_or(""), twoRows) << "the file keeps the rows until the next save";

  h.Add("600003", "1", "1", "1");
  EXPECT_EQ(ReadWholeFile(WatchFile::BackupPathIn(h.dir.Path())).value_or(""), twoRows);
  EXPECT_EQ(ParseWatchFile(GbkToUtf8(ReadWholeFile(file).value_or(""))).size(), 1u);

  // A later ordinary save leaves the backup alone.
  h.Add("600004", "1", "1", "1");
  EXPECT_EQ(ReadWholeFile(WatchFile::BackupPathIn(h.dir.Path())).value_or(""), twoRows);
}

TEST(WatchFileTest, FailedWriteIsSaidInTheLog) {
  test::WatchHarness h;
  WriteBytes(h.dir.Path() / "Data", "a file where the folder should be");
  h.Add("600001", "1", "1", "1");
  EXPECT_NE(h.shell.LogText().find("自选股列表保存失败"), std::string::npos);
}

}  // namespace
}  // namespace kestrova
