#pragma once
// Two rows of the ST list and the deep-analysis prompts they must give, the
// expected texts written out whole as the prompt is to read: one row with a
// controller (its own opening, the controller's section, the closing with six
// requirements) and one without (the shorter opening, the closing with its
// own spacing and a seventh requirement).
#include <string>

#include "stlist/StList.h"

namespace kestrova::test {

inline StRow RowWithController() {
  StRow row;
  row.cells[kColSequence] = "1";
  row.cells[kColCode] = "603999";
  row.cells[kColName] = "*ST甲乙";
  row.cells[kColCompanyName] = "甲乙科技股份有限公司";
  row.cells[kColController] = "张三";
  row.cells[kColStReasons] = "2025年度财务会计报告被出具无法表示意见的审计报告";
  row.cells[kColResults] = "营收:1.20亿（2025年三季报）,净利润:-0.8亿";
  row.cells[kColRestructuring] = "法院受理重整申请|AN202612011234567890";
  row.cells[kColTopHolders] = "甲乙控股集团(12.50%)；李四(3.10%)";
  return row;
}

inline const std::string kPromptWithController =
    "根据我提供的上市公司信息，请使用联网功能（搜索结果排除东方财富网股吧（guba.eastmoney.com）和雪球（xueqiu.com）和"
    "财富号文章的内容），然后深度挖掘重大事件、消息以及各股东的背景与关联等相关信息，最后整理一下，需要整理几个关键方面：公司"
    "背景与现状（公司概况、主营业务构成、当前处境）、重大事件（按时间线排序）、2025年三季报前十大流通股东结构分析、实控人张三的"
    "具体背景资料（包括其商业版图、关联企业、投资经历等详细信息）、管理层核心人物及背景、2025年三季报财务与经营状况、2026年董事"
    "会工作计划、详细的带帽原因、困境反转的路径、重整进展。信息如下：'''*ST甲乙 ，甲乙科技股份有限公司； 实控人:张三；带帽原因："
    "2025年度财务会计报告被出具无法表示意见的审计报告； 最新十大流通股东:甲乙控股集团(12.50%)；李四(3.10%)；''' ,要求：1.分析的"
    "时候排除东方财富网股吧（guba.eastmoney.com）和雪球（xueqiu.com）和财富号文章的内容，只要正规媒体的 ,2.最后附上生成时间, 3."
    "输出为标准的markdown格式 ,4.不要生成可视化图表,5.最后一定要再次核对重要数据（财报数据、重大进展、股东关系等），6.不要忽略司"
    "法拍卖等进展情况。开头格式如下：# *ST甲乙的深入分析  ....";

inline StRow RowWithoutController() {
  StRow row;
  row.cells[kColSequence] = "2";
  row.cells[kColCode] = "301999";
  row.cells[kColName] = "ST丙丁%s";
  row.cells[kColCompanyName] = "丙丁股份有限公司";
  row.cells[kColController] = "无";
  row.cells[kColStReasons] = "内部控制存在重大缺陷";
  row.cells[kColResults] = "营收:0.5亿,净利润:-1.1亿";  // no report period
  row.cells[kColTopHolders] = "王五(5.00%)";
  return row;
}

inline const std::string kPromptWithoutController =
    "根据我提供的上市公司信息，请使用联网功能（搜索结果排除东方财富网股吧（guba.eastmoney.com）和雪球（xueqiu.com）和"
    "财富号文章的内容），然后深度挖掘重大事件、消息以及各股东的背景与关联等相关信息，最后整理一下，需要整理几个关键方面：公司"
    "背景与现状（公司概况、主营业务构成、当前处境）、重大事件（按时间线排序）、管理层核心人物及背景、前十大流通股东结构分析、"
    "财务与经营状况、2026年董事会工作计划、困境反转的路径。信息如下：'''ST丙丁%s ，丙丁股份有限公司； 实控人:无；带帽原因：内部"
    "控制存在重大缺陷； 最新十大流通股东:王五(5.00%)； ''' ,要求：1.分析的时候排除东方财富网股吧（guba.eastmoney.com）和雪球（"
    "xueqiu.com）和财富号文章的内容,只要正规媒体的 2.最后附上生成时间 ,3.输出为标准的markdown格式, 4.不要生成可视化图表 5.最后"
    "一定要再次核对重要数据（财报数据、重大进展、股东关系等），6.不要忽略司法拍卖等进展情况，7.重大事件不按公告时间，要按影响公"
    "司的事件驱动排序。开头格式如下：# ST丙丁%s的深入分析  ....";

}  // namespace kestrova::test
