#include "announce/ServerFeed.h"

#include "announce/FeedAnswer.h"
#include "announce/FeishuMessages.h"
#include "shell/MainFormControls.h"
#include "lines/ProgramApiRequests.h"
#include "shell/Shell.h"
#include "common/EastMoneyRequests.h"
#include "common/RegexMatch.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

constexpr std::string_view kInterestKeywords =
    "质押,诉讼,仲裁,股权,拍卖,转让,重大资产,资产,出售,预盈,剥离,和解,无偿,划转,现金,收购,战略合作,增持,政府补助,"
    "回购,控制权,购买,挂牌,出让,资金占用,占用资金,重大合同,处置,资产置换,要约,重组,筹划,主动终止,捐赠,预告,季度报告,"
    "关联交易,控股股东,合作协议,减持,公司名称,业绩预亏,业绩预盈,停牌,复牌,年度报告摘要,年度报告编制,提前换届,批复,"
    "(草案)摘要,辞职,辞任,框架协议,监管函,延期回复,实施担保,司法变卖,离任,项目中标,聘任,债务逾期,延期披露,换届选举,"
    "预中标,提示性,审计进展,年度编制,发行股票预案,受赠,被动减持,签订合同,终止上市,重大违法,变更财务,对外担保,纪律处分";

constexpr std::string_view kRoutineKeywords =
    "会议资料,会议决议,工作细则,管理制度,核查意见,预审计,理财,管理办法,临时股东会,法律意见书,异常波动,临时,股东会决议,"
    "回售,转债,工商,注销,补充流动资金,汇总表,往来情况,其他关联方,资金制度,情况表,占用制度,考核,即将到期,独立意见,"
    "评估报告,决策制度,专业意见,责任险,减值,说明,审批,现金管理,行为规范,回复,一般性,非公开,债券,对外担保,立案,被动,"
    "制度,委托加工,特定对象,核销,督导,融资,同业,保险,声明,承诺,监管,工作函,交易风险,次风险,交易的风险,可能被";

constexpr std::string_view kPending = "AI正在生成中，请稍后再试";

bool ContainsListed(std::string_view text, std::string_view table) {
  for (const std::string& keyword : SplitNonEmpty(table, ",")) {
    if (text.find(keyword) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool HasInterestKeyword(std::string_view title) {
  return ContainsListed(title, kInterestKeywords);
}

bool HasRoutineKeyword(std::string_view title) {
  return ContainsListed(title, kRoutineKeywords);
}

Judgement JudgeTitle(std::string_view title) {
  if (!HasInterestKeyword(title)) {
    return Judgement::Silent;
  }
  bool routine = HasRoutineKeyword(title) && title.find("年度报告") == std::string_view::npos;
  bool riskWarning = title.find("风险警示") != std::string_view::npos ||
                     title.find("风险提示") != std::string_view::npos ||
                     title.find("终止上市") != std::string_view::npos;
  return routine || riskWarning ? Judgement::Silent : Judgement::AlertWorthy;
}

bool InterpretationReady(std::string_view text) {
  return !text.empty() && text != kPending && text != "ERROR";
}

std::string WithoutLineBreaks(std::string_view text) {
  std::string body = RegexMatch("\\n\\s*\\r").ReplaceAll(text, "");
  return ReplacePairs(std::move(body), {{"\n", ""}, {"\r", ""}});
}

FeedAlert BuildFeedAlert(const Announcement& a, std::string_view interpretation, bool pending) {
  std::string day;
  if (auto when = ParseDateTime(a.dataTime)) {
    day = FormatDateTime(*when, 1, 1);
  }
  FeedAlert alert;
  std::string body;
  if (interpretation.find("###") == std::string_view::npos) {
    body = pending ? std::string(interpretation) : WithoutLineBreaks(interpretation);
    alert.titleKey = "股票";
    alert.title = a.stname;
  } else {
    std::vector<std::string> parts = SplitNonEmpty(interpretation, "###");
    std::string second = parts.size() > 1 ? parts[1] : std::string();
    body = pending ? ReplaceAll(second, "\r\n", "") : WithoutLineBreaks(second);
    alert.titleKey = "股票更新通知";
    alert.title = parts.empty() ? std::string() : parts[0];
  }
  alert.message = a.stname + "|[" + a.leixing + "]|" + day + "：" + body;
  return alert;
}

void ServerFeed::SeedFeed() {
  std::lock_guard running(feedRunning_);
  if (InTimeWindow(services_.clock.Now(), "15:00", "23:59")) {
    store_.ClearAnnouncements();
  }
  // The answer is JSON whose \uXXXX escapes the parser reads directly; an
  // error page is no list.
  const FeedAnswer answer = ReadFeedAnswer(SuccessBody(Send(services_.web, StAnnSeedRequest(lines_))));
  for (const Announcement& a : answer.items) {
    if (!a.artCode.empty() && !store_.FindAnnouncement(a.artCode)) {
      store_.AddAnnouncement(a, SendFlag::Silent);
    }
  }
  store_.ReleaseStoreThread();
}

void ServerFeed::FeedPass() {
  std::unique_lock running(feedRunning_, std::try_to_lock);
  if (!running.owns_lock()) {
    return;  // the next tick comes in 30 seconds
  }
  RunPass();
}

std::string ServerFeed::FetchInterpretation(const Announcement& a) {
  // An error page is no interpretation: it stays awaiting.
  return SuccessBody(Send(services_.web, AnnInterpretationRequest(lines_, a.sid, a.artCode, FetchOperation::WinHttp)));
}

void ServerFeed::RunPass() {
  const std::string webhook = TrimCopy(form_.Text(mainform::kWebhookEdit));
  JudgeFeed(webhook);
  // Also when the feed gave nothing: what waits is posted all the same.
  PostPending(webhook);
}

void ServerFeed::JudgeFeed(const std::string& webhook) {
  const FeedAnswer answer = ReadFeedAnswer(SuccessBody(Send(services_.web, StAnnFeedRequest(lines_))));
  const auto count = static_cast<long long>(answer.items.size());
  if (count == 0) {
    return;
  }
  if (count < store_.CountAnnouncements()) {
    store_.ClearAnnouncements();  // the server has begun a new list
  }
  // Only this pass writes announcements while it runs (seeding shares its
  // guard), so what is stored is read once and kept up to date here.
  std::optional<AnnouncementStore::FlagsByCode> stored = store_.StoredFlags();
  if (!stored) {
    return;  // a store that cannot answer stores and alerts nothing
  }
  const AnnouncementStore::FlagsByCode settled = store_.SettledFlagsToday().value_or(AnnouncementStore::FlagsByCode());
  auto store = [&](const Announcement& a, SendFlag flag) {
    if (store_.AddAnnouncement(a, flag)) {
      stored->emplace(a.artCode, static_cast<int>(flag));
    }
  };
  for (auto item = answer.items.rbegin(); item != answer.items.rend(); ++item) {
    const Announcement& a = *item;
    if (a.artCode.empty()) {
      continue;
    }
    auto found = stored->find(a.artCode);
    if (found == stored->end()) {
      // Cleared since it was alerted or judged silent today: stored again
      // as it was, never alerted twice.
      if (auto earlier = settled.find(a.artCode); earlier != settled.end()) {
        store(a, static_cast<SendFlag>(earlier->second));
        continue;
      }
      if (JudgeTitle(a.title) == Judgement::Silent) {
        store(a, SendFlag::Silent);
        continue;
      }
      std::string interpretation = FetchInterpretation(a);
      if (!InterpretationReady(interpretation)) {
        store(a, SendFlag::AwaitingInterpretation);
        continue;
      }
      Alert(a, interpretation, false, webhook);
      stored->emplace(a.artCode, static_cast<int>(SendFlag::PostPending));
    } else if (found->second == static_cast<int>(SendFlag::AwaitingInterpretation)) {
      std::string interpretation = FetchInterpretation(a);
      if (InterpretationReady(interpretation)) {
        Alert(a, interpretation, true, webhook);
        found->second = static_cast<int>(SendFlag::PostPending);
      }
    }
  }
  store_.ReleaseStoreThread();
}

void ServerFeed::Alert(const Announcement& a, const std::string& interpretation, bool pending,
                       const std::string& webhook) {
  FeedAlert alert = BuildFeedAlert(a, interpretation, pending);
  const AlertNote note{a.sid, a.stname + "：" + a.title};
  // The log line comes first: whatever happens to the post, the alert is
  // on record.
  services_.shell.AppendLog(alert.message);
  const bool feishu = notifier_.FeishuOn();
  bool queued = false;
  if (feishu) {
    const std::string post =
        FeishuPostMessage(alert.message, alert.titleKey, alert.title, PdfAddress(services_.endpoints, a.artCode));
    queued = store_.QueueAlertPost(a, post);
    if (!queued) {
      // No outbox to keep it in: one try now is all it gets.
      services_.shell.AppendLog("公告数据库无法记下待发的飞书消息，只发送一次：" + a.stname);
      WebhookDelivery delivery = notifier_.DeliverWebhook(webhook, post);
      if (delivery.outcome != WebhookDelivery::Outcome::Delivered) {
        services_.shell.AppendLog("飞书消息未送达（" + delivery.problem + "）：" + a.stname + "：" + a.title);
      }
    }
  }
  if (!queued) {
    if (store_.FindAnnouncement(a.artCode)) {
      store_.MarkAnnouncementAlerted(a.artCode);
    } else {
      store_.AddAnnouncement(a, SendFlag::Alerted);
    }
  }
  notifier_.Sound(AlertClip::A, false, note);
}

void ServerFeed::PostPending(const std::string& webhook) {
  std::optional<std::vector<PendingPost>> posts = store_.PendingPosts();
  if (!posts) {
    return;  // the store cannot answer; what waits stays there
  }
  int left = static_cast<int>(posts->size());
  for (const PendingPost& p : *posts) {
    if (!notifier_.FeishuOn()) {
      // Switched off since: no post is wanted any more.
      store_.SettleAlertPost(p.artCode);
      --left;
      continue;
    }
    WebhookDelivery delivery = notifier_.DeliverWebhook(webhook, p.post);
    if (delivery.outcome == WebhookDelivery::Outcome::Failed) {
      services_.shell.AppendLog("飞书消息未送达（" + delivery.problem + "），待下一轮重发：" + p.artCode);
      if (!delivery.answered) {
        // Feishu cannot take any now: the rest wait with it.
        break;
      }
      continue;
    }
    if (delivery.outcome == WebhookDelivery::Outcome::Refused) {
      services_.shell.AppendLog(delivery.problem);
    }
    if (store_.SettleAlertPost(p.artCode)) {
      --left;
    }
  }
  undelivered_.store(left);
}

}  // namespace kestrova
