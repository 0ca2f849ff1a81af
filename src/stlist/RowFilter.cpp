#include "stlist/RowFilter.h"

#include "mainwindow/MainFormControls.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

bool Has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool OnlyShowPasses(const StRecord& r, const FilterSettings& f) {
  const std::string& reasons = r.stReasons;
  if (f.onlyClosedCases && !Has(reasons, "＋") && Has(reasons, "处罚")) {
    return true;
  }
  if (f.onlyClosedCases && Has(reasons, "虚假") && !Has(reasons, "＋")) {
    return true;
  }
  if (f.onlyRestructuring && !r.restructuringProgress.empty()) {
    return true;
  }
  if (f.onlyFinancial && (Has(reasons, "营收") || Has(reasons, "净资产") || Has(reasons, "持续经营"))) {
    return !(Has(reasons, "内控") || Has(reasons, "意见"));
  }
  if (f.onlyQualifiedOpinion && (Has(reasons, "意见") || Has(reasons, "内控"))) {
    return true;
  }
  return !(f.onlyClosedCases || f.onlyRestructuring || f.onlyFinancial || f.onlyQualifiedOpinion);
}

}  // namespace

FilterSettings FilterSettings::Read(const Form& form) {
  using namespace mainform;
  FilterSettings f;
  f.plainSt = form.Checked(kFilterStCheck);
  f.starSt = form.Checked(kFilterStarStCheck);
  f.newSt = form.Checked(kFilterNewStCheck);
  f.oldSt = form.Checked(kFilterOldStCheck);
  f.blacklist = form.Checked(kFilterBlacklistCheck);
  f.starMarket = form.Checked(kFilterStarMarketCheck);
  f.growthBoard = form.Checked(kFilterGrowthBoardCheck);
  f.onlyClosedCases = form.Checked(kOnlyClosedCasesCheck);
  f.onlyRestructuring = form.Checked(kOnlyRestructuringCheck);
  f.onlyFinancial = form.Checked(kOnlyFinancialCheck);
  f.onlyQualifiedOpinion = form.Checked(kOnlyQualifiedOpinionCheck);
  f.blacklistText = form.Text(kBlacklistEdit);
  return f;
}

bool RowFilter(const StRecord& r, const FilterSettings& f, std::string_view year) {
  const std::string& t = r.stTime;
  if (f.oldSt && (!Has(t, year) || Has(t, "|ST") || Has(t, "|*ST"))) {
    return false;
  }
  if (f.starSt && Has(r.name, "*")) {
    return false;
  }
  if (f.plainSt && !Has(r.name, "*")) {
    return false;
  }
  if (f.newSt && t.starts_with(year) && !Has(t, "|ST")) {
    return false;
  }
  if (f.growthBoard && r.code.starts_with("30")) {
    return false;
  }
  if (f.starMarket && (r.code.starts_with("68") || r.code.starts_with("92"))) {
    return false;
  }
  if (f.blacklist && FindText(f.blacklistText, r.name) > 0) {
    return false;
  }
  return OnlyShowPasses(r, f);
}

}  // namespace kestrova
