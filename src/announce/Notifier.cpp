#include "announce/Notifier.h"

#include "announce/FeishuMessages.h"
#include "shell/MainFormControls.h"
#include "shell/Shell.h"
#include "common/EastMoneyRequests.h"
#include "common/TextHelpers.h"
#include "common/WebFetch.h"
#include "stlist/StColumns.h"
#include "stlist/StList.h"

namespace kestrova {

using namespace mainform;

std::string Notifier::FeishuDetailLink(const std::string& code, int column) const {
  std::string link = lines_.Addresses().LineOneDisplayBase() + "/display_feishu.php?id=" + UrlEncode(code, true, true);
  if (column == kColRestructuring) {
    link += "&cz=cq";
  } else if (column == kColEventDriven) {
    link += "&cz=sj";
  }
  return link + "&time=" + FormatDateTime(services_.clock.Now(), 1, 1);
}

std::string Notifier::SendFeishu(const std::string& text, const StockRef* stock, int column) {
  std::string address = TrimCopy(form_.Text(kWebhookEdit));
  if (!sender_.IsFeishuAddress(address)) {
    form_.SetChecked(kFeishuAlertCheck, false);
    return std::string(kWrongWebhookAddress);
  }
  if (stock == nullptr) {
    return sender_.PostWebhook(address, FeishuTextMessage(text));
  }
  std::string link;
  if (column == kColPenalties) {
    std::string artCode = CellMember(stock->penalties, 4);
    link = artCode.empty() ? std::string() : PdfAddress(services_.endpoints, artCode);
  } else {
    link = FeishuDetailLink(stock->code, column);
  }
  return sender_.PostWebhook(address, FeishuPostMessage(text, "股票", stock->name, link));
}

bool Notifier::FeishuOn() const {
  return form_.Checked(kFeishuAlertCheck);
}

bool Notifier::SoundOn() const {
  return form_.Checked(kSoundAlertCheck);
}

void Notifier::Sound(AlertClip clip, bool looped, const AlertNote& note) {
  if (SoundOn()) {
    PlayAndShow(clip, looped, note);
  }
}

void Notifier::PlayAndShow(AlertClip clip, bool looped, const AlertNote& note) {
  if (pause_.Paused()) {
    return;
  }
  services_.platform.PlayAlertSound(clip, looped);
  if (notices_ != nullptr && !note.text.empty()) {
    notices_->Show(note);
  }
}

void Notifier::AlertEverywhere(AlertClip clip, const AlertNote& note) {
  services_.shell.AppendLog(note.text);
  if (FeishuOn()) {
    std::string response = SendFeishu(note.text);
    if (response.find("success") == std::string::npos) {
      services_.shell.AppendLog(response);
    }
  }
  Sound(clip, false, note);
}

void Notifier::TestWebhook() {
  std::string address = TrimCopy(form_.Text(kWebhookEdit));
  if (address.empty() || !sender_.IsFeishuAddress(address)) {
    return;
  }
  std::string response = SendFeishu("Kestra:飞书群消息发送成功！");
  services_.platform.ShowMessage("", response.find("success") != std::string::npos ? "发送成功！" : response);
}

void Notifier::StopSound() {
  services_.platform.StopAlertSound();
}

}  // namespace kestrova
