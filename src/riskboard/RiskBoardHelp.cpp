#include "riskboard/RiskBoardHelp.h"

#include <system_error>

#include "common/AtomicFile.h"
#include "riskboard/RiskBoardControls.h"
#include "riskboard/RiskKinds.h"

namespace kestrova {

std::string RiskBoardHelpHtml() {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>风险榜说明</title></head><body>\n"
      "<h1>新规风险榜说明</h1>\n"
      "<p>风险榜按退市与风险警示规则列出全市场被东方财富数据中心标记的股票（不限于ST股），每类风险一张表。"
      "选择上方的类别标签和风险单选框即可加载；表格加载期间显示“加载中”。</p>\n"
      "<p>数值列按表头单位显示（亿、万、元、%）；数据中心未提供的数值显示为“--”，不是0。"
      "双击一行可在主窗口的ST列表中定位该股；右键菜单可打开该股的风险提示、个股数据和个股公告页面。</p>\n";
  for (int page = 0; page < riskform::kPageCount; ++page) {
    html += "<h2>" + std::string(riskform::PageCaption(page)) + "</h2>\n<ul>\n";
    bool any = false;
    for (int kind = 1; kind <= kRiskKindCount; ++kind) {
      const RiskKind& k = RiskKindInfo(kind);
      if (k.page == page) {
        html += "<li><b>" + std::string(k.caption) + "</b>：" + std::string(k.rule) + "</li>\n";
        any = true;
      }
    }
    if (!any) {
      html += "<li>数据中心暂无此类清单。</li>\n";
    }
    html += "</ul>\n";
  }
  html += "</body></html>\n";
  return html;
}

std::filesystem::path WriteRiskBoardHelp(const std::filesystem::path& runDirectory) {
  std::filesystem::path file = runDirectory / "help" / "riskboard.html";
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error || !WriteFileAtomically(file, RiskBoardHelpHtml())) {
    return {};
  }
  return file;
}

}  // namespace kestrova
