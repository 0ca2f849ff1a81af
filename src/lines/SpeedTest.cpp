#include "lines/SpeedTest.h"

#include <cstdio>

#include "shell/MainFormControls.h"
#include "shell/Platform.h"
#include "shell/Shell.h"
#include "shell/Workers.h"

namespace kestrova {

void SpeedTest::OnButtonClicked() {
  services_.shell.SetWorkStatus("测试开始");
  services_.workers.Start("speed test", [this] { Run(); });
}

void SpeedTest::Run() {
  if (!form_.TryDisable(mainform::kSpeedTestButton)) {
    return;
  }
  for (int pass = 1; pass <= kPasses; ++pass) {
    int echo[3];
    for (int line = 1; line <= 3; ++line) {
      echo[line - 1] = pinger_.EchoMilliseconds(lines_.PingHost(line), lines_.ApiPort(line), kEchoTimeout);
      if (pinger_.LastMethod() == PingMethod::TcpConnect && !fallbackReported_) {
        fallbackReported_ = true;
        services_.shell.AppendLog("本机不允许发送ICMP回显请求，测速改为测量到各线路端口的TCP连接时间");
      }
    }
    char text[160];
    std::snprintf(text, sizeof text, "第%d次测速中 线路1：%dms 线路2：%dms 线路3：%dms", pass, echo[0], echo[1], echo[2]);
    services_.shell.AppendLog(text);
    services_.platform.PumpingDelay(kPause);
  }
  services_.platform.ShowMessage("测速提醒", "根据日志框内的测速结果，请选择-1少的且数值小的线路（-1表示超时）");
  form_.SetEnabled(mainform::kSpeedTestButton, true);
}

}  // namespace kestrova
