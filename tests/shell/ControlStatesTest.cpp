#include "shell/ControlStates.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "shell/MainFormControls.h"
#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "support/TempDir.h"

namespace kestrova {
namespace {

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

Control Make(ControlKind kind, std::string name, std::string text = {}, bool checked = false) {
  Control c;
  c.kind = kind;
  c.name = std::move(name);
  c.text = std::move(text);
  c.checked = checked;
  if (kind == ControlKind::Radio) {
    c.group = "lines";
  }
  return c;
}

class ControlStatesTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir.Path() / "config.ini"; }
  test::TempDir dir;
};

// A config.ini as the Windows version writes it: GBK, CRLF, the five
// sections, every value form.
TEST_F(ControlStatesTest, RestoresEveryKindFromWindowsFile) {
  std::string windowsFile = Utf8ToGbk(
      "[编辑框]\r\n"
      "编辑框_黑名单=|*ST大药><br><|ST某某#引号甲#引号\r\n"
      "编辑框_飞书webhook地址=https://open.feishu.cn/open-apis/bot/v2/hook/abc\r\n"
      "编辑框_更新时间=\r\n"
      "[单选框]\r\n"
      "单选框_线路一=假\r\n"
      "单选框_线路二=真\r\n"
      "[选择框]\r\n"
      "选择框_过滤ST=真\r\n"
      "选择框_声音提醒=假\r\n"
      "[组合框]\r\n"
      "组合框_年份=2024<|>0<||>2025<|>1<||>1<|>2025\r\n");
  WriteBytes(File(), windowsFile);

  Form form;
  form.Add(Make(ControlKind::Edit, "编辑框_黑名单"));
  form.Add(Make(ControlKind::Edit, "编辑框_飞书webhook地址"));
  form.Add(Make(ControlKind::Edit, "编辑框_更新时间", "90"));
  form.Add(Make(ControlKind::Radio, "单选框_线路一", {}, true));
  form.Add(Make(ControlKind::Radio, "单选框_线路二"));
  form.Add(Make(ControlKind::Check, "选择框_过滤ST"));
  form.Add(Make(ControlKind::Check, "选择框_声音提醒", {}, true));
  form.Add(Make(ControlKind::Combo, "组合框_年份"));
  form.Add(Make(ControlKind::Edit, "编辑框_不在文件里", "design"));

  RestoreControlStates(form, File());

  EXPECT_EQ(form.Text("编辑框_黑名单"), "|*ST大药\n|ST某某\"甲\"");
  EXPECT_EQ(form.Text("编辑框_飞书webhook地址"), "https://open.feishu.cn/open-apis/bot/v2/hook/abc");
  EXPECT_EQ(form.Text("编辑框_更新时间"), "90") << "an empty value is not restored";
  EXPECT_FALSE(form.Checked("单选框_线路一"));
  EXPECT_TRUE(form.Checked("单选框_线路二"));
  EXPECT_TRUE(form.Checked("选择框_过滤ST"));
  EXPECT_FALSE(form.Checked("选择框_声音提醒"));
  Control combo = form.Get("组合框_年份");
  ASSERT_EQ(combo.items.size(), 2u);
  EXPECT_EQ(combo.items[0], (ComboItem{"2024", 0}));
  EXPECT_EQ(combo.items[1], (ComboItem{"2025", 1}));
  EXPECT_EQ(combo.selected, 1);
  EXPECT_EQ(combo.text, "2025");
  EXPECT_EQ(form.Text("编辑框_不在文件里"), "design");
}

TEST_F(ControlStatesTest, SavesTheWindowsFormByteForByte) {
  Form form;
  form.Add(Make(ControlKind::Edit, "编辑框_黑名单", "|甲\n|\"乙\""));
  form.Add(Make(ControlKind::Radio, "单选框_线路一", {}, true));
  form.Add(Make(ControlKind::Check, "选择框_过滤ST", {}, false));
  form.Add(Make(ControlKind::Combo, "组合框_空", "输入"));
  form.Add(Make(ControlKind::Edit, "编辑框_日志", "never saved"));

  ASSERT_TRUE(Succeeded(SaveControlStates(form, File(), kMainWindowSaveExclusions)));

  std::string expected = Utf8ToGbk(
      "[编辑框]\r\n"
      "编辑框_黑名单=|甲><br><|#引号乙#引号\r\n"
      "[单选框]\r\n"
      "单选框_线路一=真\r\n"
      "[选择框]\r\n"
      "选择框_过滤ST=假\r\n"
      "[组合框]\r\n"
      "组合框_空=-1<|>输入\r\n");
  EXPECT_EQ(ReadWholeFile(File()).value_or(""), expected);
}

TEST_F(ControlStatesTest, RoundTripKeepsOtherWindowsKeysAndRestoresEditedState) {
  WriteBytes(File(), Utf8ToGbk("[编辑框]\r\n备选_编辑框_间隔=15\r\n; kept comment\r\n"));
  Form main;
  mainform::AddMainFormControls(main);
  main.SetText(mainform::kBlacklistEdit, "|*ST甲\n|ST \"乙\"\n");
  main.SetChecked(mainform::kLineTwoRadio, true);
  main.SetChecked(mainform::kFilterStarStCheck, true);
  main.SetText(mainform::kCourtIntervalEdit, "");  // cleared by the user
  main.SetText(mainform::kLogBox, "log text");
  ASSERT_TRUE(Succeeded(SaveControlStates(main, File(), kMainWindowSaveExclusions)));

  Form again;
  mainform::AddMainFormControls(again);
  RestoreControlStates(again, File());
  EXPECT_EQ(again.Text(mainform::kBlacklistEdit), "|*ST甲\n|ST \"乙\"\n");
  EXPECT_TRUE(again.Checked(mainform::kLineTwoRadio));
  EXPECT_FALSE(again.Checked(mainform::kLineOneRadio));
  EXPECT_TRUE(again.Checked(mainform::kFilterStarStCheck));
  EXPECT_EQ(again.Text(mainform::kCourtIntervalEdit), "90") << "an emptied box shows its design text again";
  EXPECT_EQ(again.Text(mainform::kLogBox), "");

  std::string text = GbkToUtf8(ReadWholeFile(File()).value_or(""));
  EXPECT_NE(text.find("备选_编辑框_间隔=15\r\n"), std::string::npos);
  EXPECT_NE(text.find("; kept comment\r\n"), std::string::npos);
  EXPECT_EQ(text.find("编辑框_日志"), std::string::npos);
  EXPECT_EQ(text.find("编辑框_定位名称"), std::string::npos);
}

// The first start saves its chosen line on a worker while the window may be
// saving everything as it closes: neither save may drop the other's keys.
TEST_F(ControlStatesTest, TwoSavesAtOnceKeepBothWindowsKeys) {
  for (int round = 0; round < 50; ++round) {
    std::filesystem::remove(File());
    Form lines;
    lines.Add(Make(ControlKind::Radio, std::string(mainform::kLineTwoRadio), {}, true));
    Form window;
    window.Add(Make(ControlKind::Edit, std::string(mainform::kWebhookEdit), "https://hook.example/x"));
    std::thread worker([&] { SaveControlStates(lines, File(), ""); });
    SaveControlStates(window, File(), "");
    worker.join();
    const std::string text = GbkToUtf8(ReadWholeFile(File()).value_or(""));
    ASSERT_NE(text.find(std::string(mainform::kLineTwoRadio)), std::string::npos) << "round " << round;
    ASSERT_NE(text.find(std::string(mainform::kWebhookEdit)), std::string::npos) << "round " << round;
  }
}

TEST_F(ControlStatesTest, EmptyComboRestoresWithNoItemsAndItsEditText) {
  WriteBytes(File(), Utf8ToGbk("[组合框]\r\n组合框_空=-1<|>输入#引号\r\n"));
  Form form;
  Control combo = Make(ControlKind::Combo, "组合框_空");
  combo.items = {{"old", 3}};
  combo.selected = 0;
  form.Add(combo);
  RestoreControlStates(form, File());
  Control restored = form.Get("组合框_空");
  EXPECT_TRUE(restored.items.empty());
  EXPECT_EQ(restored.selected, -1);
  EXPECT_EQ(restored.text, "输入\"");
}

// config.ini is edited by hand: a selection or item number that does not fit
// selects nothing and reads as 0, never as a wrapped other item.
TEST_F(ControlStatesTest, ComboNumbersThatDoNotFitReadAsNone) {
  struct Case {
    const char* value;
    long long itemValue;
    int selected;
  };
  for (const Case& c : {Case{"2024<|>7<||>2025<|>1<||>1<|>2025", 7, 1},
                        Case{"2024<|>1e30<||>2025<|>1<||>4294967296<|>2025", 0, -1},
                        Case{"2024<|>-1e30<||>2025<|>1<||>1e30<|>2025", 0, -1}}) {
    WriteBytes(File(), Utf8ToGbk(std::string("[组合框]\r\n组合框_年份=") + c.value + "\r\n"));
    Form form;
    form.Add(Make(ControlKind::Combo, "组合框_年份"));
    RestoreControlStates(form, File());
    Control combo = form.Get("组合框_年份");
    ASSERT_EQ(combo.items.size(), 2u) << c.value;
    EXPECT_EQ(combo.items[0].value, c.itemValue) << c.value;
    EXPECT_EQ(combo.selected, c.selected) << c.value;
  }
}

TEST_F(ControlStatesTest, MissingFileKeepsDesignAndUnwritableFolderFailsQuietly) {
  Form form;
  form.Add(Make(ControlKind::Edit, "编辑框_更新时间", "90"));
  RestoreControlStates(form, File());
  EXPECT_EQ(form.Text("编辑框_更新时间"), "90");
  EXPECT_EQ(SaveControlStates(form, dir.Path() / "missing-folder" / "config.ini", ""), SaveOutcome::WriteFailed);
}

// A config.ini that is there but cannot be read is never replaced by one that
// holds only this window's keys. (Tests run as root, for whom permissions do
// not stop a read; a folder in the file's place cannot be read by anyone.)
TEST_F(ControlStatesTest, UnreadableFileIsKeptAsItIs) {
  std::filesystem::create_directories(File());
  std::filesystem::path inside = File() / "keep";
  WriteFileAtomically(inside, "x");
  Form form;
  form.Add(Make(ControlKind::Edit, "编辑框_更新时间", "90"));
  EXPECT_EQ(SaveControlStates(form, File(), ""), SaveOutcome::KeptUnreadableFile);
  EXPECT_TRUE(std::filesystem::is_directory(File()));
  EXPECT_EQ(ReadWholeFile(inside), "x");
}

}  // namespace
}  // namespace kestrova
