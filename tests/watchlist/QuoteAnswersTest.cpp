// The readers of the quote and K-line answers and the alert rule, as tables.
#include <gtest/gtest.h>

#include "WatchHarness.h"
#include "watchlist/QuoteAnswers.h"

namespace kestrova {
namespace {

TEST(QuoteAnswersTest, AlertLevelIsTheLowestPriceFallenToAndNeedsAThirdPrice) {
  struct Case {
    double price, p1, p2, p3;
    int level;
  };
  for (const Case& c : {Case{9.0, 10, 0, 0, 0},      // no third price: never
                        Case{9.0, 10, 9.5, 0, 0},
                        Case{9.9, 10, 9.5, 9, 1},
                        Case{10.0, 10, 9.5, 9, 1},   // at the price counts
                        Case{10.01, 10, 9.5, 9, 0},
                        Case{9.5, 10, 9.5, 9, 2},
                        Case{9.0, 10, 9.5, 9, 3},
                        Case{5.0, 10, 9.5, 9, 3},
                        Case{9.2, 10, 0, 9, 1},      // no second price: level 1 below it
                        Case{9.2, 0, 0, 9, 0},
                        Case{0.0, 10, 9.5, 9, 0}}) {
    EXPECT_EQ(AlertLevel(c.price, c.p1, c.p2, c.p3), c.level)
        << c.price << " " << c.p1 << " " << c.p2 << " " << c.p3;
  }
}

TEST(QuoteAnswersTest, AlertTextsOfTheThreeLevels) {
  EXPECT_EQ(AlertText(1, "*ST甲", 9.9, 10, "看好"), "*ST甲：当前价位：9.9元，已跌破第一提醒价：10元 备注:看好");
  EXPECT_EQ(AlertText(2, "*ST甲", 9.5, 9.5, "看好"), "*ST甲：当前价位：9.5元，已跌破第二提醒价：9.5元 备注：看好");
  EXPECT_EQ(AlertText(3, "*ST甲", 8.12, 9, ""), "*ST甲：当前价位：8.12元，已跌破第三提醒价：9元 备注：");
}

TEST(QuoteAnswersTest, QuotesReadFromBothSourcesWithMissingValues) {
  std::optional<WatchQuote> own = ReadPublicQuote(test::PublicQuoteAnswer(12.434, 0.24, 382298576.0));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->priceText, "12.43");
  EXPECT_EQ(own->changeText, "0.24");
  EXPECT_EQ(own->turnoverText, "3.823") << "4 decimals, no unit";
  EXPECT_FALSE(ReadPublicQuote(test::PublicQuoteAnswer("-", 0.24, 1)));
  EXPECT_FALSE(ReadPublicQuote("not json"));


  std::map<std::string, WatchQuote> many = ReadPublicQuotes(test::PublicQuotesAnswer(
      {{"600001", test::PublicQuoteAnswer(3.2, -1, 1e8)}, {"600002", test::PublicQuoteAnswer("-", 0, 0)}}));
  ASSERT_EQ(many.size(), 1u) << "a code without a price is left out";
  EXPECT_EQ(many.at("600001").priceText, "3.2");
  EXPECT_TRUE(ReadPublicQuotes("[]").empty());
  EXPECT_TRUE(ReadPublicQuotes(R"({"../x":[]})").empty());

  // East Money's batched quote, in the board list's shape.
  test::RecordedRequest asked;
  asked.query = {{"secids", "0.000002,0.000003,1.600004"}};
  nlohmann::json withIndex = nlohmann::json::parse(test::BatchQuoteAnswer(
      asked, {{"000002", {3462.95, -0.66, 426297925632.0}}, {"000003", {13.4, "-", "-"}}, {"600004", {"-", 10, 10}}}));
  nlohmann::json index = test::BatchQuoteRow("000001", {3462.95, -0.66, 426297925632.0});
  index["f13"] = 1;
  withIndex["data"]["diff"].push_back(index);
  const std::string answer = withIndex.dump();
  std::map<std::string, BatchQuote> batch = ReadBatchQuotes(answer);
  EXPECT_EQ(batch.count("000001"), 0u) << "the Shanghai index 1.000001 is no quote of the stock 000001";
  ASSERT_EQ(batch.count("000002"), 1u);
  std::optional<WatchQuote> east = FallbackWatchQuote(batch.at("000002"));
  ASSERT_TRUE(east);
  EXPECT_EQ(east->priceText, "3462.95");
  EXPECT_EQ(east->changeText, "-0.66");
  EXPECT_EQ(east->turnoverText, "4262.98亿") << "2 decimals and 亿";
  std::optional<WatchQuote> noTurnover = FallbackWatchQuote(batch.at("000003"));
  ASSERT_TRUE(noTurnover);
  EXPECT_EQ(noTurnover->changeText, "0");
  EXPECT_EQ(noTurnover->turnoverText, "0亿");
  EXPECT_FALSE(FallbackWatchQuote(batch.at("600004"))) << "no price";

  nlohmann::json keyed = nlohmann::json::parse(answer);
  nlohmann::json rows = keyed["data"]["diff"];
  keyed["data"]["diff"] = {{"0", rows[1]}, {"1", rows[0]}};
  EXPECT_EQ(ReadBatchQuotes(keyed.dump()).count("000002"), 1u) << "diff keyed \"0\", \"1\", … as without np=1";
  EXPECT_TRUE(ReadBatchQuotes(R"({"rc":0,"data":null})").empty());
  EXPECT_TRUE(ReadBatchQuotes("not json").empty());
}

TEST(QuoteAnswersTest, MovingAveragesTakeTheCloseWhichComesBeforeTheHigh) {
  MovingAverageSet full = MovingAveragesOfKlines(test::KlineAnswer(60));
  EXPECT_TRUE(full.complete);
  EXPECT_DOUBLE_EQ(full.ma5, 58);
  EXPECT_DOUBLE_EQ(full.ma20, 50.5);
  EXPECT_DOUBLE_EQ(full.ma30, 45.5);
  EXPECT_DOUBLE_EQ(full.ma60, 30.5);
  EXPECT_DOUBLE_EQ(full.least, 30.5);
  EXPECT_EQ(MovingAverageText(full), "MA均线：MA5:58  MA20:50.5  MA30:45.5  MA60:30.5    最小均线值：30.5");

  for (int days : {0, 1, 10, 59}) {
    EXPECT_EQ(MovingAverageText(MovingAveragesOfKlines(test::KlineAnswer(days))), "该股票暂无MA均线") << days;
  }
  EXPECT_EQ(MovingAverageText(MovingAveragesOfKlines("")), "该股票暂无MA均线");
}

TEST(QuoteAnswersTest, DistanceToTheFirstAlertPrice) {
  EXPECT_EQ(DistanceText("11", "10"), "到提醒价需下跌:10%");
  EXPECT_EQ(DistanceText("9.5", "10"), "到提醒价需下跌:-5%");
  EXPECT_EQ(DistanceText("12.43", "11.2"), "到提醒价需下跌:10.98%");
  EXPECT_EQ(DistanceText("11", ""), "");
  EXPECT_EQ(DistanceText("11", "0"), "") << "no division by a zero price";
}

}  // namespace
}  // namespace kestrova
