// The data service's countdown answer as the desktop reads it: any answer
// reads into stocks with six-digit codes and counts that are whole days, and
// the grid rows and the panel's lines come out of it without a fault.
#include <cstdint>
#include <string>

#include "common/TextHelpers.h"
#include "riskboard/DelistCountdowns.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const DelistCountdowns countdowns = ReadDelistCountdowns(fuzz::BytesOf(data, size));
  FUZZ_CHECK(countdowns.days > 0);
  FUZZ_CHECK(countdowns.faceFloorYuan > 0);
  for (const DelistCountdown& stock : countdowns.stocks) {
    FUZZ_CHECK(IsStockCode(stock.code));
    FUZZ_CHECK(!stock.faceDays || *stock.faceDays >= 0);
    FUZZ_CHECK(!stock.valueDays || *stock.valueDays >= 0);
    FUZZ_CHECK(!stock.close || *stock.close > 0);
    FaceCountdownLine(countdowns, stock.code);
    ValueCountdownLine(countdowns, stock.code);
  }
  for (int kind : {kFaceDelistKind, kValueDelistKind}) {
    const std::vector<RiskRow> rows = DelistRiskRows(kind, countdowns);
    FUZZ_CHECK(rows.size() <= countdowns.stocks.size());
    for (const RiskRow& row : rows) {
      FUZZ_CHECK(IsStockCode(row[5]));
    }
  }
  return 0;
}
