#include "shell/Form.h"

namespace kestrova {

void Form::Add(Control design) {
  std::lock_guard lock(mutex_);
  index_[design.name] = controls_.size();
  controls_.push_back(std::move(design));
}

Control* Form::Find(std::string_view name) {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &controls_[it->second];
}

const Control* Form::Find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &controls_[it->second];
}

bool Form::Has(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return Find(name) != nullptr;
}

Control Form::Get(std::string_view name) const {
  std::lock_guard lock(mutex_);
  const Control* c = Find(name);
  return c ? *c : Control{};
}

std::vector<Control> Form::All() const {
  std::lock_guard lock(mutex_);
  return controls_;
}

std::string Form::Text(std::string_view name) const {
  std::lock_guard lock(mutex_);
  const Control* c = Find(name);
  return c ? c->text : std::string();
}

bool Form::Checked(std::string_view name) const {
  std::lock_guard lock(mutex_);
  const Control* c = Find(name);
  return c != nullptr && c->checked;
}

bool Form::Enabled(std::string_view name) const {
  std::lock_guard lock(mutex_);
  const Control* c = Find(name);
  return c != nullptr && c->enabled;
}

std::string Form::Caption(std::string_view name) const {
  std::lock_guard lock(mutex_);
  const Control* c = Find(name);
  return c ? c->caption : std::string();
}

void Form::SetText(std::string_view name, std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    Control* c = Find(name);
    if (c == nullptr || c->text == text) {
      return;
    }
    c->text = std::string(text);
  }
  Notify({std::string(name)});
}

void Form::SetChecked(std::string_view name, bool checked) {
  std::vector<std::string> changed;
  {
    std::lock_guard lock(mutex_);
    Control* c = Find(name);
    if (c == nullptr) {
      return;
    }
    if (c->checked != checked) {
      c->checked = checked;
      changed.push_back(c->name);
    }
    if (checked && c->kind == ControlKind::Radio && !c->group.empty()) {
      for (Control& other : controls_) {
        if (&other != c && other.kind == ControlKind::Radio && other.group == c->group && other.checked) {
          other.checked = false;
          changed.push_back(other.name);
        }
      }
    }
  }
  Notify(changed);
}

void Form::SetEnabled(std::string_view name, bool enabled) {
  {
    std::lock_guard lock(mutex_);
    Control* c = Find(name);
    if (c == nullptr || c->enabled == enabled) {
      return;
    }
    c->enabled = enabled;
  }
  Notify({std::string(name)});
}

void Form::SetVisible(std::string_view name, bool visible) {
  {
    std::lock_guard lock(mutex_);
    Control* c = Find(name);
    if (c == nullptr || c->visible == visible) {
      return;
    }
    c->visible = visible;
  }
  Notify({std::string(name)});
}

void Form::SetCaption(std::string_view name, std::string_view caption) {
  {
    std::lock_guard lock(mutex_);
    Control* c = Find(name);
    if (c == nullptr || c->caption == caption) {
      return;
    }
    c->caption = std::string(caption);
  }
  Notify({std::string(name)});
}

void Form::SetCombo(std::string_view name, std::vector<ComboItem> items, int selected, std::string_view editText) {
  {
    std::lock_guard lock(mutex_);
    Control* c = Find(name);
    if (c == nullptr) {
      return;
    }
    c->items = std::move(items);
    c->selected = (selected >= 0 && static_cast<std::size_t>(selected) < c->items.size()) ? selected : -1;
    c->text = std::string(editText);
  }
  Notify({std::string(name)});
}

void Form::SetSelected(std::string_view name, int selected) {
  {
    std::lock_guard lock(mutex_);
    Control* c = Find(name);
    if (c == nullptr || c->selected == selected) {
      return;
    }
    c->selected = selected;
    if (selected >= 0 && static_cast<std::size_t>(selected) < c->items.size() && c->kind == ControlKind::Combo) {
      c->text = c->items[static_cast<std::size_t>(selected)].text;
    }
  }
  Notify({std::string(name)});
}

bool Form::EditItems(std::string_view name,
                     const std::function<bool(std::vector<ComboItem>& items, int& selected)>& edit) {
  {
    std::lock_guard lock(mutex_);
    Control* c = Find(name);
    if (c == nullptr || !edit(c->items, c->selected)) {
      return false;
    }
    if (c->selected < -1 || c->selected >= static_cast<int>(c->items.size())) {
      c->selected = -1;
    }
  }
  Notify({std::string(name)});
  return true;
}

bool Form::TryDisable(std::string_view name) {
  {
    std::lock_guard lock(mutex_);
    Control* c = Find(name);
    if (c == nullptr || !c->enabled) {
      return false;
    }
    c->enabled = false;
  }
  Notify({std::string(name)});
  return true;
}

}  // namespace kestrova
