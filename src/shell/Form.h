#pragma once
// The controls of one window by name: the settings users type and the state
// workers read ("the controls are the settings"). Thread-safe: every operation
// takes the form's lock; observers hear the changed control's name after the
// lock is released. Views bind widgets to entries by objectName.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/ObserverList.h"

namespace kestrova {

enum class ControlKind { Edit, Radio, Date, Check, Combo, Button, Label, List, CheckList, Tab };

struct ComboItem {
  std::string text;
  long long value = 0;
  bool operator==(const ComboItem&) const = default;
};

// One control as designed and as it stands now.
struct Control {
  std::string name;
  ControlKind kind = ControlKind::Label;
  std::string caption;  // button, check and radio captions, label texts
  std::string text;     // edit text, combo edit text, date text
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  bool multiLine = false;       // edit boxes that hold line breaks
  bool secret = false;          // edit boxes whose text is never shown (password boxes)
  std::string group;            // radio buttons of one group exclude each other
  std::vector<ComboItem> items; // combo items, check-list items (value 1 = ticked)
  int selected = -1;            // combo selection, tab control page
  std::string page;             // where the view places it
};

class Form {
 public:
  using Observer = std::function<void(const std::string& name)>;

  // Adds a control in its design state.
  void Add(Control design);

  bool Has(std::string_view name) const;
  Control Get(std::string_view name) const;
  std::vector<Control> All() const;

  std::string Text(std::string_view name) const;
  bool Checked(std::string_view name) const;
  // The check marks of several boxes, in order, read under one lock: a
  // worker that reads a group of boxes for every stock takes it once.
  template <std::size_t N>
  std::array<bool, N> Checked(const std::array<std::string_view, N>& names) const {
    std::array<bool, N> checked{};
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < N; ++i) {
      const Control* c = Find(names[i]);
      checked[i] = c != nullptr && c->checked;
    }
    return checked;
  }
  bool Enabled(std::string_view name) const;
  std::string Caption(std::string_view name) const;

  void SetText(std::string_view name, std::string_view text);
  // Checking a radio button unchecks the others of its group.
  void SetChecked(std::string_view name, bool checked);
  void SetEnabled(std::string_view name, bool enabled);
  void SetVisible(std::string_view name, bool visible);
  void SetCaption(std::string_view name, std::string_view caption);
  void SetCombo(std::string_view name, std::vector<ComboItem> items, int selected, std::string_view editText);
  void SetSelected(std::string_view name, int selected);
  // Reads and changes a list's items and selection under the form's lock, so
  // a worker's tick and the user's add, delete or toggle never undo each
  // other. `edit` returns whether it changed anything (only then observers
  // hear); it must not call back into the form. A selection past the items
  // becomes -1.
  bool EditItems(std::string_view name, const std::function<bool(std::vector<ComboItem>& items, int& selected)>& edit);

  // Disables the button when it is enabled and says whether it did: a button
  // that is disabled while its worker runs is the "running" flag, and this is
  // its test-and-set.
  bool TryDisable(std::string_view name);

  int Subscribe(Observer observer) { return observers_.Subscribe(std::move(observer)); }
  void Unsubscribe(int id) { observers_.Unsubscribe(id); }

 private:
  Control* Find(std::string_view name);
  const Control* Find(std::string_view name) const;
  void Notify(const std::vector<std::string>& names) const { observers_.NotifyAll(names); }

  // Looks names up as they come, without a std::string of each: workers
  // read boxes once per stock.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  mutable std::mutex mutex_;
  std::vector<Control> controls_;
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;

  ObserverList<std::string> observers_;
};

}  // namespace kestrova
