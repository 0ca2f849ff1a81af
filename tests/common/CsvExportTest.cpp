// The CSV file every list exports: numbers as plain text, cells that would
// run as formulas made inert, RFC 4180 quoting, the BOM and CRLF lines.
#include "common/CsvExport.h"

#include <gtest/gtest.h>

#include "common/AtomicFile.h"
#include "support/Rfc4180Reader.h"
#include "support/TempDir.h"

namespace kestrova {
namespace {

TEST(CsvExportTest, FieldsAsASpreadsheetShouldReadThem) {
  struct Case {
    const char* shown;
    const char* written;
  };
  const Case cases[] = {
      // Numbers, with the units the lists add, as plain number text.
      {"7.15", "7.15"},
      {"-3.49%", "-3.49"},
      {"+12.00%", "12.00"},
      {"45.19亿", "4519000000"},
      {"1.234567891亿", "123456789.1"},
      {"1961.1万", "19611000"},
      {"-0.5万元", "-5000"},
      {"3.25元", "3.25"},
      {"000001", "000001"},  // a code keeps its zeros
      {" 12 ", "12"},
      // Not numbers: kept as shown, formulas made inert, quoted where needed.
      {"", ""},
      {"亿", "亿"},
      {"12.", "12."},
      {"1e5", "1e5"},
      {"2026-11-02", "2026-11-02"},
      {"-", "'-"},
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+ST", "'+ST"},
      {"-ST甲", "'-ST甲"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"ST甲,乙", "\"ST甲,乙\""},
      {"ST\"引\"号", "\"ST\"\"引\"\"号\""},
      {"两行\r\n文字", "\"两行\r\n文字\""},
      {"*ST老一", "*ST老一"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CsvField(c.shown), c.written) << c.shown;
  }
}

TEST(CsvExportTest, FileHasBomTitlesAndRowsAndReadsBackStrictly) {
  ShownTable table;
  table.titles = {"股票代码", "股票名称", "总市值"};
  table.rows = {{"600001", "=ST甲,\"乙\"", "45.19亿"}, {"600002", "ST丙", ""}, {"600003"}};
  test::TempDir dir;
  const std::filesystem::path file = dir.Path() / "list.csv";
  ASSERT_TRUE(WriteCsvFile(file, table));

  std::optional<std::string> bytes = ReadWholeFile(file);
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(bytes->starts_with("\xEF\xBB\xBF"));
  EXPECT_TRUE(bytes->ends_with("\r\n"));
  auto records = test::ReadRfc4180(std::string_view(*bytes).substr(3));
  ASSERT_TRUE(records);
  const std::vector<std::vector<std::string>> expected = {
      {"股票代码", "股票名称", "总市值"},
      {"600001", "'=ST甲,\"乙\"", "4519000000"},
      {"600002", "ST丙", ""},
      {"600003", "", ""},  // a short row is filled to the titles' width
  };
  EXPECT_EQ(*records, expected);
}

}  // namespace
}  // namespace kestrova
