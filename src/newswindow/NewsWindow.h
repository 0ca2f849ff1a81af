#pragma once
// Window 4's core: the announcements and news window with its modes (the
// stored server announcements, today's news of the ST stocks, market-wide
// risk warnings, one stock's announcements), the announcement panel's
// 20-second refresh, the interpretation preview, quick search, opening rows
// and the AI prompts. The window only shows the form and the list and passes
// gestures here; everything that waits on the network runs on a worker.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/ObserverList.h"
#include "newswindow/InterpretationCache.h"
#include "newswindow/NewsList.h"
#include "shell/Form.h"
#include "shell/PeriodicTimer.h"
#include "shell/Services.h"

namespace kestrova {

class AnnouncementStore;
class Notifier;
class ServerLines;
class StList;

enum class NewsMode { None, LatestAnnouncements, LatestNews, RiskWarnings, StockList };

// What the core asks of the window; the view acts on the UI thread.
struct NewsWindowRequest {
  enum class Kind { Show, Hide, Raise, SelectRow };
  Kind kind = Kind::Show;
  NewsList::RowId row = 0;  // SelectRow: select, show and focus this row
};

class NewsWindow {
 public:
  static constexpr std::chrono::milliseconds kAnnouncementListPeriod{20000};
  static constexpr int kRiskWarningPages = 30;

  struct Hooks {
    // "获取该股所有公告": lists every announcement of the stock here.
    std::function<void(const std::string& code, const std::string& name)> listAllOfStock;
    // "定位": shows the stock in the ST list (after the name is in the
    // main window's locate box).
    std::function<void(const std::string& name)> locateInMainList;
    // F3 and F4 in the list: the main window's "打开AI" and "数据记录".
    std::function<void()> openAiSite;
    std::function<void()> openFeishuRecord;
    // The window left the one-stock list (another mode, or closed): a list
    // still being fetched is not wanted any more.
    std::function<void()> stockListAbandoned;
  };

  NewsWindow(Services& services, Form& mainForm, StList& stList, AnnouncementStore& store, const ServerLines& lines,
             Notifier& notifier);
  ~NewsWindow();
  NewsWindow(const NewsWindow&) = delete;
  NewsWindow& operator=(const NewsWindow&) = delete;

  Hooks& Connect() { return hooks_; }
  Form& NewsForm() { return form_; }
  NewsList& List() { return list_; }
  NewsMode Mode() const { return mode_.load(); }
  bool Visible() const { return visible_.load(); }

  // Start-up: the window exists (hidden) from now on; true.
  bool Create();
  // Shutdown: the timer stops and no worker fills the list any more.
  void OnDestroy();

  // The main window's "公告与资讯".
  void OpenFromMainButton();
  // The window's close box: it only hides, empties the list, stops the
  // panel's timer and gives the main window's button back.
  void OnCloseRequested();

  // The radio buttons.
  void OnLatestAnnouncementsRadio();
  void OnLatestNewsRadio();
  void OnRiskWarningsRadio();

  // The panel: appends what the store gained since the last refresh.
  void RefreshAnnouncementList();
  bool AnnouncementTimerRunning() const { return announcementTimer_.Running(); }
  void KillAnnouncementTimer();

  // Workers of the news and risk-warning modes, for the list generation
  // they fill.
  void LoadNews(NewsList::Generation generation);
  void LoadRiskWarnings(NewsList::Generation generation);

  // Every gesture names its row by the id the list gave it: the 20-second
  // tick and the fillers append and sort while the user acts, so a row
  // number taken earlier may name another announcement.
  //
  // The selected row changed (also Up and Down): the preview follows it.
  void ShowPreview(NewsList::RowId row);
  // "打开.." and a double-click.
  void OpenRow(NewsList::RowId row);
  // "速查", and a word picked in the combo box.
  void QuickSearch();
  void OnSearchWordPicked();
  // "全选" / "反选".
  void CheckAll(bool checked);
  // "查询所有股票公告".
  void OpenDisclosureSearch();
  // "定位".
  void LocateRow(NewsList::RowId row);
  // "获取该股所有公告".
  void ListAllOfStock(NewsList::RowId row);
  // F3 / F4 in the list.
  void OpenAiSite();
  void OpenFeishuRecord();

  // The AI prompt items; each puts its prompt on the clipboard.
  void CopyRowPrompt(NewsList::RowId row);
  void CopyDigestPrompt(NewsList::RowId selectedRow);
  void CopyBatchPrompt(NewsList::RowId selectedRow);

  // One stock's announcement list. Begin empties the list into the loading
  // state, stops the panel's timer and (from the ST list's menu) shows the
  // window; Show fills it when that list is still the one wanted (a newer
  // Begin replaces it) and says whether it did.
  NewsList::Generation BeginStockList(bool fromMainList);
  bool ShowStockList(NewsList::Generation generation, std::vector<NewsRow> rows);

  int Subscribe(ObserverList<NewsWindowRequest>::Observer observer) {
    return requests_.Subscribe(std::move(observer));
  }
  void Unsubscribe(int id) { requests_.Unsubscribe(id); }

 private:
  void Request(NewsWindowRequest::Kind kind, NewsList::RowId row = 0) const { requests_.Notify({kind, row}); }
  // Sets the mode; leaving the one-stock list abandons it.
  NewsMode SwitchMode(NewsMode mode);
  void StartAnnouncementTimerIfDue(bool restart);
  void EnterMode(NewsMode mode);
  void UncheckModeRadios();
  std::string Now24() const;
  void FetchPreview(unsigned long long ticket, std::string code, std::string art, std::string title);
  void ShowPreviewText(const std::string& text, const std::string& title);

  Services& services_;
  Form& mainForm_;
  StList& stList_;
  AnnouncementStore& store_;
  const ServerLines& lines_;
  Notifier& notifier_;
  Form form_;
  NewsList list_;
  InterpretationCache cache_;
  Hooks hooks_;

  std::atomic<NewsMode> mode_{NewsMode::None};
  std::atomic<bool> visible_{false};
  std::atomic<bool> destroyed_{false};
  // Set: the refresh under way plays no sound.
  std::atomic<bool> soundFlag_{false};
  // Serialises the panel's refreshes (a timer tick and a refill on a
  // worker); the list's own checks keep rows unique either way.
  std::mutex refreshMutex_;
  PeriodicTimer announcementTimer_;
  std::mutex timerMutex_;

  // The latest preview asked for; an answer for an earlier one is dropped.
  std::atomic<unsigned long long> previewTicket_{0};

  std::mutex searchMutex_;
  std::string lastSearchWord_;
  int lastSearchIndex_ = -1;

  ObserverList<NewsWindowRequest> requests_;
};

}  // namespace kestrova
