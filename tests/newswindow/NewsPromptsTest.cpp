/*
 * Fixes the exact texts that SingleRowPrompt, CheckedRowsPrompt and CheckedEventList build for the
 * AI assistant, and the link each one puts in. Each expected string is built here from fixed
 * pieces. A single announcement gets a head chosen by words in its title. Checked rows fill one of
 * two templates, whose bracketed placeholders are replaced by the stock name and a numbered list
 * of the checked rows. Row builds a small announcement row whose artCode gives the PDF link kPdf,
 * and a default Endpoints supplies the hosts.
 */
#include <gtest/gtest.h>

#include "common/Endpoints.h"
#include "newswindow/NewsPrompts.h"

namespace kestrova {
namespace {

// The texts as the users' AI assistant expects them, byte for byte.
const std::string kS1 =
    "你是st股票公告解读专家,擅长st股票方面公告解读,这是一个关于确定重整投资人的公告,首先,你要把公告通读一遍,公告标题是什么？再把投资人的具体情况介绍一下（公司名称、法人代表、成立时间、股权结构、业务描述、投资人类型），然后再理清楚下公告的内容,一步一步思考,确保没有疏漏。请忽略风险提示和信息披露，公告如下：";
const std::string kS2 =
    "你是一位股票专家，擅长解读公司的公告，能抓住公告中的核心关键点，请你帮我解读下面的公告，你要先读一下标题，然后讲公告中的内容梳理一下，重点:要理清楚出资人权益调整方案、经营方案、各重整投资人的基本情况、受让股票价格和锁定期，债权人的持股成本、重整执行完毕的标准，最后整理成表格，公告链接：";
const std::string kS3 = "我是一名投资者，请把下面重整投资人协议的重要内容，做成一个表格，方便我记录，公告链接：";
// The general prompt puts the title between kS5Head and kS5Middle; the title's words decide what
// comes after.
const std::string kS5Head = "下面是一篇上市公司发布的一则公告，标题是《";
const std::string kS5Middle =
    "》，根据内容，梳理出重点内容,要求：1. 完全基于事件本身和常识进行客观陈述，不预测未来，2. 语气冷静，避免引发恐慌或兴奋 ，";
// kDigest and kBatch must equal the program's template constants exactly, CRLF endings included,
// because the checked-rows cases replace placeholders in copies of these strings.
const std::string kDigest =
    "你是一个财经新闻编辑，擅长将公司公告转化为散户易懂的说明。\r\n"
    "\r\n"
    "【任务】\r\n"
    "\r\n"
    "启动文档读取功能，为以下事件列表中的每一个事件，生成一句通俗的摘要，同一公司的相关内容可以合并。\r\n"
    "\r\n"
    "【输出格式要求】\r\n"
    "1. 使用以下格式：\r\n"
    "   ### [表情] [ST名称] [表情] [事件标题]\r\n"
    "   \r\n"
    ">   　　[事件内容，前面空两格]\r\n"
    "\r\n"
    "2. 开头添加标题：## [日期]|ST股重要公告速递\r\n"
    "3. 结尾添加投资提示和公告日期信息\r\n"
    "\r\n"
    "【内容要求】\r\n"
    "1. 每句解释不超过200个字\r\n"
    "2. 完全基于事件本身和常识进行客观陈述，不预测未来\r\n"
    "3. 语气冷静，避免引发恐慌或兴奋\r\n"
    "4. 适当添加表情符号增强可读性\r\n"
    "5.显示内容非plain模式\r\n"
    "6.事件内容格式为引用\r\n"
    "\r\n"
    "【事件列表】\r\n"
    "\r\n"
    "[公告内容细节]\r\n"
    "\r\n"
    "---\r\n"
    "\r\n"
    "**使用示例：**\r\n"
    "\r\n"
    "输入事件列表后，输出格式如下：\r\n"
    "\r\n"
    "```\r\n"
    "##  02月11日晚|ST股重要公告速递\r\n"
    "\r\n"
    "---\r\n"
    "\r\n"
    "### [表情] *ST金灵 [表情] 收到全部重整投资款23.79亿元，转增股本方案确定\r\n"
    "\r\n"
    ">       产业投资人汇通达及多家财务投资人已全额支付重整投资款...\r\n"
    "```\r\n"
    "\r\n"
    "---";
const std::string kBatch =
    "下面是几篇上市公司[股票名称]发布的公告,根据公告,梳理出重点内容,\r\n"
    "要求：1. 完全基于事件本身和常识进行客观陈述,不预测未来。\r\n"
    "2.语气冷静,避免引发恐慌或兴奋 。\r\n"
    "3.如需搜索，内容排除东方财富网 。\r\n"
    "4.多用表格形式\r\n"
    "\r\n"
    "[公告内容细节]";
// The PDF link built from Row's artCode; every single-row case ends with it.
const std::string kPdf = "https://pdf.dfcfw.com/pdf/H2_AN202612140001_1.pdf";

// Row sets every field but url and checked, puts the title in text and uses an announcement kind,
// so with no url the prompts link the PDF made from artCode.
NewsRow Row(std::string title, std::string name = "*ST甲") {
  NewsRow row;
  row.name = std::move(name);
  row.kind = "重大事项";
  row.text = std::move(title);
  row.code = "600001";
  row.artCode = "AN202612140001";
  return row;
}

TEST(NewsPromptsTest, SingleRowPromptIsChosenByTitle) {
  Endpoints endpoints;
  struct Case {
    std::string title;
    std::string expected;
  };
  // The checks run in order: a title with both plan and agreement words takes kS2, and the
  // internal-control report gets its own text with the stock and title in brackets.
  const Case cases[] = {
      {"关于重整投资人遴选结果的公告", kS1 + kPdf},
      {"关于重整计划及投资协议的公告", kS2 + kPdf},  // the plan wins over the agreement
      {"关于法院裁定批准重整草案的公告", kS2 + kPdf},
      {"关于签署重整投资协议的公告", kS3 + kPdf},
      {"2025年度内部控制评价报告",
       "请分析[*ST甲]发布的[2025年度内部控制评价报告]，请只将该公告中内部控制缺陷认定及整改情况列出来，结合最新消息来看，是否已经整改，如果未整改，后续要关注哪些相关的公告？并以表格形式展示，公告链接：" + kPdf},
      // two full stops in a row: the extra line ends with one
      {"关于收购资产的公告",
       kS5Head + "关于收购资产的公告" + kS5Middle + " 3.逐段分析可能隐藏的信息。。 公告链接：" + kPdf},
      // "遴选" without "结果" falls through to the general prompt
      {"关于遴选投资人的公告", kS5Head + "关于遴选投资人的公告" + kS5Middle + "。 公告链接：" + kPdf},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SingleRowPrompt(Row(c.title), endpoints), c.expected) << c.title;
  }
  // Every deal word asks for the hidden information.
  for (const char* word : {"资产重组", "意向协议", "控制权", "筹划", "购买", "资产", "转让", "收购", "拍卖", "提示性"}) {
    EXPECT_NE(SingleRowPrompt(Row(std::string("关于") + word + "的公告"), endpoints).find(" 3.逐段分析可能隐藏的信息。"),
              std::string::npos)
        << word;
  }
}

TEST(NewsPromptsTest, TemplatesAreExact) {
  EXPECT_EQ(kDigestPromptTemplate, kDigest);
  EXPECT_EQ(kBatchPromptTemplate, kBatch);
  // Two ideographic spaces before the event text.
  EXPECT_NE(kDigest.find(">   \u3000\u3000[事件内容"), std::string::npos);
}

// SingleRowLink keeps a news row's own http url. CheckedRowLink builds the link again from
// artCode: the https finance page in news mode and the PDF otherwise, even for a news row.
TEST(NewsPromptsTest, NewsRowLinksDifferBetweenSingleAndCheckedPrompts) {
  Endpoints endpoints;
  NewsRow news = Row("公司获得政府补助");
  news.kind = "最新资讯";
  news.artCode = "202612143000000001";
  news.url = "http://finance.eastmoney.com/a/202612143000000001.html";
  news.checked = true;
  EXPECT_EQ(SingleRowLink(news, endpoints), news.url);
  EXPECT_EQ(CheckedRowLink(news, true, endpoints), "https://finance.eastmoney.com/a/202612143000000001.html");
  EXPECT_EQ(CheckedRowLink(news, false, endpoints), "https://pdf.dfcfw.com/pdf/H2_202612143000000001_1.pdf");
}

// Only rows 0 and 2 are checked, so they are numbered 1 and 2 and the unchecked middle row is
// skipped.
TEST(NewsPromptsTest, CheckedRowsFillTheTemplates) {
  Endpoints endpoints;
  std::vector<NewsRow> rows = {Row("甲公告"), Row("乙公告"), Row("丙公告")};
  rows[0].checked = true;
  rows[2].checked = true;
  rows[2].artCode = "AN3";
  const std::string pdf3 = "https://pdf.dfcfw.com/pdf/H2_AN3_1.pdf";

  // The digest list puts the number after the title, then a colon; the batch list puts the number
  // before it, then a dot. Each entry begins with CRLF.
  std::string digestList = "\r\n甲公告1:" + kPdf + "\r\n丙公告2:" + pdf3;
  std::string expectedDigest = kDigest;
  // Only the text inside the brackets is replaced, so the brackets stay around the list.
  expectedDigest.replace(expectedDigest.find("公告内容细节"), std::string("公告内容细节").size(), digestList);
  EXPECT_EQ(CheckedRowsPrompt(rows, PromptKind::Digest, "*ST乙", false, endpoints), expectedDigest);

  std::string batchList = "\r\n1.甲公告:" + kPdf + "\r\n2.丙公告:" + pdf3;
  std::string expectedBatch = kBatch;
  // The stock-name placeholder of the batch template is replaced first, then the list placeholder.
  expectedBatch.replace(expectedBatch.find("股票名称"), std::string("股票名称").size(), "*ST乙");
  expectedBatch.replace(expectedBatch.find("公告内容细节"), std::string("公告内容细节").size(), batchList);
  EXPECT_EQ(CheckedRowsPrompt(rows, PromptKind::Batch, "*ST乙", false, endpoints), expectedBatch);

  // The news mode numbers after the title and links the finance-news page.
  EXPECT_EQ(CheckedEventList(rows, PromptKind::Batch, true, endpoints),
            "\r\n甲公告1:https://finance.eastmoney.com/a/AN202612140001.html"
            "\r\n丙公告2:https://finance.eastmoney.com/a/AN3.html");

  // Nothing checked: the brackets stay, empty.
  for (NewsRow& row : rows) {
    row.checked = false;
  }
  // With no row checked, the list is empty and leaves [] in place; an empty stock name likewise
  // leaves [] in the batch head.
  std::string digest = CheckedRowsPrompt(rows, PromptKind::Digest, "*ST乙", false, endpoints);
  EXPECT_NE(digest.find("【事件列表】\r\n\r\n[]\r\n"), std::string::npos);
  std::string batch = CheckedRowsPrompt(rows, PromptKind::Batch, "", false, endpoints);
  EXPECT_TRUE(batch.starts_with("下面是几篇上市公司[]发布的公告")) << batch;
  EXPECT_TRUE(batch.ends_with("\r\n\r\n[]")) << batch;
}

}  // namespace
}  // namespace kestrova
