// The "重整监控" page in a real window: the watch list shows the entries, its
// ticks and the current entry, and a click or a key that selects an entry
// fills the add box.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "shell/MainFormControls.h"
#include "shell/ui/FormBinder.h"
#include "support/TestServices.h"
#include "support/UiHarness.h"

namespace kestrova {
namespace {

using namespace mainform;
using ui::ToQ;

TEST(CourtPageTest, WatchListFollowsTheModelAndClicksFillTheAddBox) {
  test::TestServices t;
  test::UiHarness h(t.services, test::kNoEcho);
  Program& program = h.program;
  ui::MainWindow& window = h.Window();
  ASSERT_TRUE(h.ShowWindow());
  auto* list = window.findChild<QListWidget*>(ToQ(kCourtList));
  auto* addBox = window.findChild<QLineEdit*>(ToQ(kCourtAddEdit));
  ASSERT_TRUE(list && addBox);

  program.mainForm.SetCombo(kCourtList, {{"甲重工股份有限公司", 0}, {"乙科技股份有限公司>乙科技", 0}}, -1, "");
  program.courtList.Tick(1);
  program.courtList.SetCurrent(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 2 && list->currentRow() == 1; }));
  EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return addBox->text() == ToQ("甲重工股份有限公司"); }));
  EXPECT_EQ(program.mainForm.Get(kCourtList).selected, 0);

  // The keyboard selects as a click does.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_TRUE(QTest::qWaitFor([&] { return addBox->text() == ToQ("乙科技股份有限公司>乙科技"); }));
  EXPECT_EQ(program.mainForm.Get(kCourtList).selected, 1);
}

}  // namespace
}  // namespace kestrova
