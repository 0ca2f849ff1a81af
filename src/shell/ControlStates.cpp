#include "shell/ControlStates.h"

#include "common/NumberRange.h"
#include "common/ProfileFile.h"
#include "common/TextHelpers.h"

#include <mutex>

namespace kestrova {
namespace {

constexpr std::string_view kEditSection = "编辑框";
constexpr std::string_view kRadioSection = "单选框";
constexpr std::string_view kDateSection = "日期框";
constexpr std::string_view kCheckSection = "选择框";
constexpr std::string_view kComboSection = "组合框";

constexpr std::string_view kLineBreak = "><br><";
constexpr std::string_view kQuote = "#引号";
constexpr std::string_view kTrue = "真";
constexpr std::string_view kFalse = "假";

bool IsExcluded(std::string_view name, std::string_view exclusions) {
  for (const std::string& member : SplitNonEmpty(exclusions, "|")) {
    if (member == name) {
      return true;
    }
  }
  return false;
}

// config.ini is edited by hand too: a number that does not fit is read as none.
template <typename T>
T ParseInteger(std::string_view text, T none) {
  return FitInteger<T>(LeadingNumber(text)).value_or(none);
}

void RestoreCombo(Form& form, const std::string& name, const std::string& value) {
  std::vector<std::string> members;
  // Split keeping empty members: an item may have empty text.
  std::size_t begin = 0;
  while (true) {
    std::size_t end = value.find("<||>", begin);
    if (end == std::string::npos) {
      members.push_back(value.substr(begin));
      break;
    }
    members.push_back(value.substr(begin, end - begin));
    begin = end + 4;
  }
  std::vector<ComboItem> items;
  for (std::size_t i = 0; i + 1 < members.size(); ++i) {
    const std::string& member = members[i];
    std::size_t first = member.find("<|>");
    std::size_t last = member.rfind("<|>");
    ComboItem item;
    item.text = member.substr(0, first);
    item.value = last == std::string::npos ? 0 : ParseInteger<long long>(member.substr(last + 3), 0);
    items.push_back(std::move(item));
  }
  const std::string& tail = members.back();
  std::size_t first = tail.find("<|>");
  std::size_t last = tail.rfind("<|>");
  int selected = ParseInteger<int>(tail.substr(0, first), -1);
  std::string editText = last == std::string::npos ? std::string() : tail.substr(last + 3);
  form.SetCombo(name, std::move(items), selected, editText);
}

}  // namespace

std::string EditValueToProfile(std::string_view text) {
  // The box holds "\n" line breaks here and "\r\n" on Windows; both are saved
  // as the same marker. A stray "\r" would end the profile line, so it goes.
  std::string value = ReplaceAll(std::string(text), "\r\n", "\n");
  value = ReplaceAll(std::move(value), "\r", "");
  value = ReplaceAll(std::move(value), "\n", kLineBreak);
  return ReplaceAll(std::move(value), "\"", kQuote);
}

std::string EditValueFromProfile(std::string_view value) {
  return ReplacePairs(std::string(value), {{kLineBreak, "\n"}, {kQuote, "\""}});
}

std::string ComboValueToProfile(const Control& combo) {
  std::string value;
  for (const ComboItem& item : combo.items) {
    value += item.text + "<|>" + std::to_string(item.value) + "<||>";
  }
  value += std::to_string(combo.selected) + "<|>" + combo.text;
  // Line breaks cannot live in a profile line.
  value = ReplacePairs(std::move(value), {{"\r", ""}, {"\n", ""}});
  return ReplaceAll(std::move(value), "\"", kQuote);
}

SaveOutcome SaveControlStates(const Form& form, const std::filesystem::path& file, std::string_view exclusions) {
  // Each save reads the file, sets its own keys and writes it back. Two at
  // once (the first start's line choice on its worker, the window's own save
  // as it closes) would each write what it read, and one would drop the
  // other's keys: one save at a time.
  static std::mutex oneSaveAtATime;
  std::lock_guard lock(oneSaveAtATime);
  ProfileFile::LoadState state = ProfileFile::LoadState::Missing;
  ProfileFile profile = ProfileFile::Load(file, &state);
  if (state == ProfileFile::LoadState::Unreadable) {
    return SaveOutcome::KeptUnreadableFile;
  }
  std::vector<Control> controls = form.All();
  auto saveKind = [&](ControlKind kind, std::string_view section, auto valueOf) {
    for (const Control& c : controls) {
      if (c.kind == kind && !IsExcluded(c.name, exclusions)) {
        profile.Set(section, c.name, valueOf(c));
      }
    }
  };
  saveKind(ControlKind::Edit, kEditSection, [](const Control& c) { return EditValueToProfile(c.text); });
  saveKind(ControlKind::Radio, kRadioSection, [](const Control& c) { return std::string(c.checked ? kTrue : kFalse); });
  saveKind(ControlKind::Date, kDateSection, [](const Control& c) { return EditValueToProfile(c.text); });
  saveKind(ControlKind::Check, kCheckSection, [](const Control& c) { return std::string(c.checked ? kTrue : kFalse); });
  saveKind(ControlKind::Combo, kComboSection, [](const Control& c) { return ComboValueToProfile(c); });
  return profile.Save(file) ? SaveOutcome::Saved : SaveOutcome::WriteFailed;
}

void RestoreControlStates(Form& form, const std::filesystem::path& file) {
  ProfileFile profile = ProfileFile::Load(file);
  std::vector<Control> controls = form.All();
  auto valueOf = [&](std::string_view section, const Control& c) -> std::string {
    return profile.Get(section, c.name).value_or(std::string());
  };
  for (const Control& c : controls) {
    if (c.kind == ControlKind::Edit) {
      std::string value = valueOf(kEditSection, c);
      if (!value.empty()) {
        form.SetText(c.name, EditValueFromProfile(value));
      }
    }
  }
  for (ControlKind kind : {ControlKind::Radio, ControlKind::Check}) {
    std::string_view section = kind == ControlKind::Radio ? kRadioSection : kCheckSection;
    for (const Control& c : controls) {
      if (c.kind == kind) {
        std::string value = valueOf(section, c);
        if (!value.empty()) {
          form.SetChecked(c.name, value != kFalse);
        }
      }
    }
  }
  for (const Control& c : controls) {
    if (c.kind == ControlKind::Date) {
      std::string value = valueOf(kDateSection, c);
      if (!value.empty()) {
        form.SetText(c.name, EditValueFromProfile(value));
      }
    }
  }
  for (const Control& c : controls) {
    if (c.kind == ControlKind::Combo) {
      std::string value = ReplaceAll(valueOf(kComboSection, c), kQuote, "\"");
      if (!value.empty()) {
        RestoreCombo(form, c.name, value);
      }
    }
  }
}

}  // namespace kestrova
