#include "stlist/FullListAnswer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

std::vector<StRow> Rows(const FullListAnswer& answer) {
  std::vector<StRow> rows;
  for (const StRecord& record : answer.stocks) {
    rows.push_back(RowFromRecord(record));
  }
  return rows;
}

// An answer the fast parser refuses (an integer beyond 64 bits, which
// nlohmann-json reads as a double) is read through the tree; both ways must
// give the same records from the same stocks.
TEST(FullListAnswerTest, ReadInPlaceAndThroughTheTreeAgree) {
  const std::string answers[] = {
      R"({"totle":3,"data":[{"stockid":"600001","name":"ST\u6837\u672c","price":3.456,"increase":-1.005,
          "rank":42,"net_asset":1.5,"net_profit":-0.8,"st_jian":"a、b","Actual":null,"brief":true,
          "dar":12,"Market_Cap":18446744073709551615,"five_inc":-7,"five_liuru":1e-7,"HOLD_FOCUS":{},
          "freeholders":["x","y"],"punish":{"k":"v"},"opinion":"q\"b\\s"},
          null,{"stockid":"600002","name":"a","name":"b","rank":"17abc","net_asset":"2.5e3x"}]})",
      R"({"totle":5,"data":[{"stockid":"600001"}],"totle":1})",
      R"({"data":[{"stockid":"600001"}],"totle":"2"})",
      R"({"totle":2,"data":{"stockid":"600001"}})",
      R"([{"stockid":"600001"}])",
      R"({"totle":1,"data":[{"rank":1e12,"price":1e308,"increase":"1e999","net_profit":-0.0}]})",
  };
  for (const std::string& answer : answers) {
    SCOPED_TRACE(answer);
    const FullListAnswer inPlace = ReadFullListAnswer(answer);
    std::string refused = answer;
    refused.insert(1, answer[0] == '{' ? R"("huge":123456789012345678901234567890,)"
                                        : R"(123456789012345678901234567890,)");
    const FullListAnswer throughTree = ReadFullListAnswer(refused);
    EXPECT_EQ(inPlace.listed, throughTree.listed);
    const std::vector<StRow> a = Rows(inPlace);
    const std::vector<StRow> b = Rows(throughTree);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].cells, b[i].cells) << "stock " << i;
    }
  }
}

TEST(FullListAnswerTest, NoJsonListsNothing) {
  for (const char* body : {"", "<html>error</html>", "{\"totle\":1,\"data\":[{}]", "[1,]"}) {
    const FullListAnswer answer = ReadFullListAnswer(body);
    EXPECT_EQ(answer.listed, 0) << body;
    EXPECT_TRUE(answer.stocks.empty()) << body;
  }
}

}  // namespace
}  // namespace kestrova
