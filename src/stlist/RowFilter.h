#pragma once
// Which stocks get a row: the drop boxes and the only-show boxes of the
// filter page, as they stand when a fill starts.
#include <string>

#include "shell/Form.h"
#include "stlist/StRecord.h"

namespace kestrova {

struct FilterSettings {
  bool plainSt = false;       // 过滤ST
  bool starSt = false;        // 过滤*ST
  bool newSt = false;         // 过滤新ST
  bool oldSt = false;         // 过滤老ST
  bool blacklist = false;     // 过滤黑名单
  bool starMarket = false;    // 过滤科创板
  bool growthBoard = false;   // 过滤创业板
  bool onlyClosedCases = false;
  bool onlyRestructuring = false;
  bool onlyFinancial = false;
  bool onlyQualifiedOpinion = false;
  std::string blacklistText;

  static FilterSettings Read(const Form& mainForm);
};

// True when the stock gets a row. `year` is the current year as four digits.
bool RowFilter(const StRecord& record, const FilterSettings& filters, std::string_view year);

}  // namespace kestrova
