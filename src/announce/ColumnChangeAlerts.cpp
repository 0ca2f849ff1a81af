#include "announce/ColumnChangeAlerts.h"

#include "announce/ServerFeed.h"
#include "lines/ProgramApiRequests.h"
#include "shell/Shell.h"
#include "common/RegexMatch.h"
#include "common/TextHelpers.h"
#include "stlist/StColumns.h"
#include "stlist/StList.h"

namespace kestrova {

std::string ChangeLabel(int column) {
  switch (column) {
    case kColRestructuring:
      return "重整进展";
    case kColStReasons:
      return "ST原因";
    case kColResults:
      return "业绩简报";
    case kColStProgress:
      return "ST进展公告";
    case kColEventDriven:
      return "事件驱动";
    case kColPenalties:
      return "立案与处罚";
    default:
      return "";
  }
}

std::string ColumnChangeAlerts::Fetch(const ServiceRequest& request) {
  return Send(services_.web, request).body;
}

void ColumnChangeAlerts::OnCellChanged(const ChangedCell& change) {
  const int column = change.column;
  ServiceRequest interpretation =
      AnnInterpretationRequest(lines_, change.code, CellMember(change.text, 3), FetchOperation::WinHttp);
  std::string answer = Fetch(interpretation);
  if (column == kColRestructuring || column == kColStProgress) {
    answer = Fetch(AnnInterpretationRequest(lines_, change.code, CellMember(change.text, 3), FetchOperation::WinHttp));
  } else if (column == kColEventDriven) {
    answer = Fetch(EventInterpretationRequest(lines_, change.code));
  }
  notifier_.Sound(AlertClip::A, false,
                  {change.code, change.name + " " + std::string(kStColumns[static_cast<std::size_t>(column)].title) +
                                    "：" + CellMember(change.text, 2)});

  std::string tidy = RegexMatch("\\n\\s*\\r").ReplaceAll(change.text, "");
  if (tidy.starts_with("\r\n")) {
    tidy.erase(0, 2);
  }
  if (tidy.ends_with("\r\n")) {
    tidy.erase(tidy.size() - 2);
  }
  std::string message = change.name + "|[" + ChangeLabel(column) + "]:" + tidy;
  if (column == kColEventDriven && InterpretationReady(answer)) {
    message = "[事件驱动] " + answer;
  } else if ((column == kColRestructuring || column == kColStProgress) && InterpretationReady(answer)) {
    message = change.name + "|[" + ChangeLabel(column) + "]|" + CellMember(change.text, 1) + "：" + answer;
  }

  if (notifier_.FeishuOn()) {
    StockRef stock{change.code, change.name, change.penalties};
    std::string response =
        column == kColResults ? notifier_.SendFeishu(message) : notifier_.SendFeishu(message, &stock, column);
    if (response.find("success") == std::string::npos) {
      services_.shell.AppendLog(response);
    }
  }
  services_.shell.AppendLog(message);
}

}  // namespace kestrova
