// Window 2's code is a module loaded the first time "打开AI解读" opens it; a
// program installed without it says what is missing instead of failing, and
// the box goes back to unchecked.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "program/ui/AiWindowOpener.h"
#include "shell/MainFormControls.h"
#include "shell/ui/FormBinder.h"
#include "support/TestServices.h"
#include "support/UiHarness.h"

namespace kestrova {
namespace {

using test::Eventually;
using ui::ToQ;
using namespace std::chrono_literals;

TEST(AiWindowModuleTest, AMissingModuleIsNamedInAMessageAndTheBoxIsCleared) {
  test::TestServices t;
  test::UiHarness h(t.services, test::kNoEcho);
  ui::MainWindow& window = h.Window();
  auto* aiBox = window.findChild<QCheckBox*>(ToQ(mainform::kOpenAiCheck));
  auto* opener = window.findChild<ui::AiWindowOpener*>();
  ASSERT_NE(aiBox, nullptr);
  ASSERT_NE(opener, nullptr);
  const std::string missing = (t.dir.Path() / "lib" / "kestrova" / "libkestrova_aiwindow.so").string();
  opener->UseModuleFile(QString::fromStdString(missing));

  // Past the browser's own refusal to run as root with its sandbox on.
  const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  aiBox->click();
  if (sandbox.isNull()) {
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  } else {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
  }

  const std::vector<test::RecordingPlatform::Message> messages = t.platform.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const test::RecordingPlatform::Message& message = messages.front();
  EXPECT_EQ(message.title, ui::kModuleMissingTitle);
  EXPECT_TRUE(message.text.starts_with(std::string(ui::kModuleMissingText) + missing)) << message.text;
  EXPECT_EQ(opener->Window(), nullptr);
  EXPECT_TRUE(Eventually([&] { return !aiBox->isChecked(); }));
  EXPECT_FALSE(h.program.mainForm.Checked(mainform::kOpenAiCheck));
  EXPECT_TRUE(h.program.Shutdown(t.web, 5s));
}

}  // namespace
}  // namespace kestrova
