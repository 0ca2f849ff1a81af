#include "watchlist/WatchFormControls.h"

#include <string>

namespace kestrova::watchform {

namespace {

Control Make(ControlKind kind, std::string_view name, std::string_view caption, std::string_view group) {
  Control c;
  c.kind = kind;
  c.name = std::string(name);
  c.caption = std::string(caption);
  c.page = std::string(group);
  return c;
}

Control Edit(std::string_view name, std::string_view text, std::string_view group, bool multiLine = false) {
  Control c = Make(ControlKind::Edit, name, {}, group);
  c.text = std::string(text);
  c.multiLine = multiLine;
  return c;
}

}  // namespace

void AddWatchFormControls(Form& form) {
  form.Add(Make(ControlKind::List, kList, {}, {}));

  form.Add(Edit(kCodeEdit, {}, kGroupEdit));
  form.Add(Edit(kAlert1Edit, {}, kGroupEdit));
  form.Add(Edit(kAlert2Edit, {}, kGroupEdit));
  form.Add(Edit(kAlert3Edit, {}, kGroupEdit));
  form.Add(Edit(kRemarkEdit, {}, kGroupEdit, true));
  form.Add(Make(ControlKind::Button, kAddButton, "新增\r\n/\r\n修改", kGroupEdit));

  form.Add(Make(ControlKind::Check, kMonitorCheck, kMonitorOffCaption, kGroupSettings));
  form.Add(Edit(kIntervalEdit, kDefaultInterval, kGroupSettings));
  Control sound = Make(ControlKind::Check, kSoundCheck, "声音提醒", kGroupSettings);
  sound.checked = true;
  form.Add(sound);
  form.Add(Make(ControlKind::Check, kFeishuCheck, "飞书群提醒", kGroupSettings));

  form.Add(Make(ControlKind::Label, kStatusBar1, {}, {}));
  form.Add(Make(ControlKind::Label, kStatusBar2, {}, {}));
  form.Add(Make(ControlKind::Label, kCaption, kWindowTitle, {}));
}

}  // namespace kestrova::watchform
