#include "aiwindow/AiWindowControls.h"

namespace kestrova::aiform {

namespace {
Control Make(ControlKind kind, std::string_view name, std::string_view caption) {
  Control c;
  c.kind = kind;
  c.name = std::string(name);
  c.caption = std::string(caption);
  return c;
}
}  // namespace

void AddAiWindowControls(Form& form) {
  form.Add(Make(ControlKind::Button, kRestructuringButton, "重整AI解读"));
  form.Add(Make(ControlKind::Button, kProgressButton, "ST原因进展AI解读"));
  form.Add(Make(ControlKind::Button, kEventButton, "事件AI解读"));
  form.Add(Make(ControlKind::Button, kBusinessButton, "主营AI分析"));
  form.Add(Make(ControlKind::Button, kDeepButton, "深度解析"));
  form.Add(Make(ControlKind::Label, kNameLabel, "ST名称"));
  Control summary = Make(ControlKind::Edit, kSummaryEdit, "");
  summary.multiLine = true;
  form.Add(summary);
}

}  // namespace kestrova::aiform
