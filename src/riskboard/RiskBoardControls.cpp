#include "riskboard/RiskBoardControls.h"

#include <array>

#include "riskboard/RiskKinds.h"

namespace kestrova::riskform {

namespace {
constexpr std::array<std::string_view, kPageCount> kPages{"财务类", "规范类", "交易类", "市值类", "其他风险警示",
                                                          "即将退市整理"};
}  // namespace

std::string_view PageCaption(int page) {
  return page >= 0 && page < kPageCount ? kPages[static_cast<std::size_t>(page)] : std::string_view{};
}

void AddRiskBoardControls(Form& form) {
  Control tabs;
  tabs.name = std::string(kTabControl);
  tabs.kind = ControlKind::Tab;
  tabs.selected = 0;
  form.Add(tabs);

  for (int kind = 1; kind <= kRiskKindCount; ++kind) {
    const RiskKind& k = RiskKindInfo(kind);
    Control radio;
    radio.name = std::string(k.radio);
    radio.kind = ControlKind::Radio;
    radio.caption = std::string(k.caption);
    radio.page = std::string(PageCaption(k.page));
    // The radio buttons of one page exclude each other.
    radio.group = radio.page;
    // Each page starts with its first kind checked, as its tab change does.
    radio.checked = RiskKindOfPage(k.page) == kind;
    form.Add(radio);
  }

  Control rule;
  rule.name = std::string(kRuleLabel);
  rule.kind = ControlKind::Label;
  rule.caption = "!";
  form.Add(rule);

  Control help;
  help.name = std::string(kHelpLabel);
  help.kind = ControlKind::Label;
  help.caption = std::string(kHelpCaption);
  form.Add(help);
}

}  // namespace kestrova::riskform
