#include "newswindow/NewsFormControls.h"

namespace kestrova::newsform {

namespace {

Control Make(std::string_view name, ControlKind kind, std::string_view caption) {
  Control c;
  c.name = std::string(name);
  c.kind = kind;
  c.caption = std::string(caption);
  return c;
}

Control Radio(std::string_view name, std::string_view caption) {
  Control c = Make(name, ControlKind::Radio, caption);
  c.group = "mode";
  return c;
}

}  // namespace

void AddNewsFormControls(Form& form) {
  form.Add(Radio(kLatestAnnRadio, "ST最新公告"));
  form.Add(Radio(kLatestNewsRadio, "ST最新资讯"));
  form.Add(Radio(kRiskWarningRadio, "正股风险警示"));
  form.Add(Make(kSearchLabel, ControlKind::Label, "请输入要搜索的关键词："));
  Control combo = Make(kSearchCombo, ControlKind::Combo, "");
  for (std::string_view word : kSearchWords) {
    combo.items.push_back({std::string(word), 0});
  }
  combo.text = std::string(kSearchWords[0]);
  form.Add(std::move(combo));
  form.Add(Make(kSearchButton, ControlKind::Button, "速查"));
  form.Add(Make(kCheckAllButton, ControlKind::Button, "全选"));
  form.Add(Make(kUncheckAllButton, ControlKind::Button, "反选"));
  form.Add(Make(kDisclosureSearchButton, ControlKind::Button, "查询所有股票公告"));
  form.Add(Make(kProgressLabel, ControlKind::Label, ""));
  form.Add(Make(kList, ControlKind::List, ""));
  form.Add(Make(kPreviewLabel, ControlKind::Label, kPreviewCaption));
  form.Add(Make(kStatusBar, ControlKind::Label, ""));
}

}  // namespace kestrova::newsform
