#include "shell/Form.h"

#include <gtest/gtest.h>

#include <thread>

#include "shell/MainFormControls.h"

namespace kestrova {
namespace {

TEST(FormTest, RadioGroupStaysExclusiveAndObserversHearEveryChange) {
  Form form;
  mainform::AddMainFormControls(form);
  std::vector<std::string> heard;
  form.Subscribe([&](const std::string& name) { heard.push_back(name); });

  form.SetChecked(mainform::kLineOneRadio, true);
  form.SetChecked(mainform::kLineThreeRadio, true);
  EXPECT_FALSE(form.Checked(mainform::kLineOneRadio));
  EXPECT_TRUE(form.Checked(mainform::kLineThreeRadio));
  EXPECT_EQ(heard, (std::vector<std::string>{std::string(mainform::kLineOneRadio),
                                             std::string(mainform::kLineThreeRadio),
                                             std::string(mainform::kLineOneRadio)}));

  heard.clear();
  form.SetText(mainform::kWebhookEdit, "");  // unchanged: nobody is told
  EXPECT_TRUE(heard.empty());
}

TEST(FormTest, TryDisableLetsExactlyOneStarterThrough) {
  Form form;
  mainform::AddMainFormControls(form);
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (form.TryDisable(mainform::kFetchAllButton)) {
        ++started;
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(started.load(), 1);
  EXPECT_FALSE(form.Enabled(mainform::kFetchAllButton));
}

TEST(FormTest, MainFormHoldsEveryPageAndDesignValues) {
  Form form;
  mainform::AddMainFormControls(form);
  for (std::string_view name : {mainform::kFetchAllButton, mainform::kBlacklistEdit, mainform::kLocateCombo,
                                mainform::kCourtList, mainform::kHostsLabel, mainform::kKindDeepRadio}) {
    EXPECT_TRUE(form.Has(name)) << name;
  }
  EXPECT_EQ(form.Text(mainform::kCourtIntervalEdit), "90");
  EXPECT_EQ(form.Text(mainform::kForecastYearEdit), "2026");
  EXPECT_EQ(form.Text(mainform::kRestructuringYearEdit), "2025");
  EXPECT_EQ(form.Caption(mainform::kFeishuRecordButton), "数据记录（&F4）");
  EXPECT_FALSE(form.Enabled(mainform::kDailyChartCheck));
  EXPECT_FALSE(form.Checked(mainform::kLineOneRadio) || form.Checked(mainform::kLineTwoRadio) ||
               form.Checked(mainform::kLineThreeRadio));
}

}  // namespace
}  // namespace kestrova
