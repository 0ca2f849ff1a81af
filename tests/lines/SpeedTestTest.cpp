#include "lines/SpeedTest.h"

#include <gtest/gtest.h>

#include "shell/MainFormControls.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "common/WebFetch.h"
#include "common/TextHelpers.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"

namespace kestrova {
namespace {

class SpeedTestTest : public ::testing::Test, public test::TestServices {
 protected:
  SpeedTestTest() : lines(form, endpoints, clock) {
    mainform::AddMainFormControls(form);
  }
  Form form;
  ServerLines lines;
};

// Every line points at a live server on this machine, so every pass has a
// real echo time.
TEST_F(SpeedTestTest, LoopbackLinesAnswerInEveryPass) {
  test::FakeHttpServer server;
  endpoints.serverAddress = "127.0.0.1";
  endpoints.apiPort = server.Port();
  endpoints.line2Host = "127.0.0.1:" + std::to_string(server.Port());
  endpoints.line3Host = "localhost:" + std::to_string(server.Port());
  SystemPinger pinger;
  SpeedTest test(services, form, lines, pinger);
  test.OnButtonClicked();
  workers.WaitIdle();

  EXPECT_TRUE(shell.WorkStatus().starts_with("工作状态:测试开始"));
  std::vector<std::string> passes;
  for (const std::string& line : SplitNonEmpty(shell.LogText(), "\r\n")) {
    if (line.find("次测速中") != std::string::npos) {
      passes.push_back(line);
    }
  }
  ASSERT_EQ(passes.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(passes[static_cast<std::size_t>(i)].find("第" + std::to_string(i + 1) + "次测速中 线路1："),
              std::string::npos);
    EXPECT_EQ(passes[static_cast<std::size_t>(i)].find("-1ms"), std::string::npos) << passes[static_cast<std::size_t>(i)];
  }
  EXPECT_EQ(platform.Waited(), std::chrono::milliseconds(5000)) << "a one-second pause after every pass";
  auto messages = platform.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].title, "测速提醒");
  EXPECT_EQ(messages[0].text, "根据日志框内的测速结果，请选择-1少的且数值小的线路（-1表示超时）");
  EXPECT_TRUE(form.Enabled(mainform::kSpeedTestButton));
}

TEST_F(SpeedTestTest, DeadLineReadsMinusOneAndSecondStartIsRefused) {
  endpoints.serverAddress = "host.invalid";
  endpoints.line2Host = "host.invalid";
  endpoints.line3Host = "host.invalid";
  SystemPinger pinger;
  SpeedTest test(services, form, lines, pinger);
  form.SetEnabled(mainform::kSpeedTestButton, false);  // one already running
  test.Run();
  EXPECT_EQ(shell.LogText(), "");
  form.SetEnabled(mainform::kSpeedTestButton, true);
  test.Run();
  EXPECT_NE(shell.LogText().find("第5次测速中 线路1：-1ms 线路2：-1ms 线路3：-1ms"), std::string::npos);
}

}  // namespace
}  // namespace kestrova
