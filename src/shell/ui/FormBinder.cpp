#include "shell/ui/FormBinder.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include "common/TextHelpers.h"
#include "shell/ui/UiThread.h"

namespace kestrova::ui {

QString ToQ(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

FormBinder::FormBinder(Form& form, QWidget* root, std::vector<std::string> unbound)
    : QObject(root), form_(form), root_(root), unbound_(std::move(unbound)) {
  for (const Control& control : form_.All()) {
    if (IsUnbound(control.name)) {
      continue;
    }
    if (QWidget* widget = root_->findChild<QWidget*>(ToQ(control.name))) {
      ConnectUserEdits(control, widget);
    }
  }
  subscription_ = form_.Subscribe([this](const std::string& name) {
    PostToUi(this, [this, name] { Apply(name); });
  });
  ApplyAll();
}

FormBinder::~FormBinder() {
  form_.Unsubscribe(subscription_);
}

void FormBinder::ApplyAll() {
  for (const Control& control : form_.All()) {
    Apply(control.name);
  }
}

void FormBinder::OnClicked(std::string_view name, std::function<void()> handler) {
  auto* button = root_->findChild<QAbstractButton*>(ToQ(name));
  if (button == nullptr) {
    return;
  }
  // A check box that opens a window must follow its state however it
  // changed, or it would show checked with no window open. The model's own
  // changes come with signals blocked.
  if (qobject_cast<QCheckBox*>(button) != nullptr) {
    connect(button, &QAbstractButton::toggled, this, [handler = std::move(handler)] { handler(); });
  } else {
    connect(button, &QAbstractButton::clicked, this, [handler = std::move(handler)] { handler(); });
  }
}

bool FormBinder::IsUnbound(const std::string& name) const {
  return std::find(unbound_.begin(), unbound_.end(), name) != unbound_.end();
}

void FormBinder::OnDoubleClicked(std::string_view name, std::function<void()> handler) {
  if (QWidget* widget = root_->findChild<QWidget*>(ToQ(name))) {
    widget->installEventFilter(this);
    doubleClicks_.emplace_back(widget, std::move(handler));
  }
}

bool FormBinder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (const auto& [widget, handler] : doubleClicks_) {
      if (widget == watched) {
        handler();
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

void FormBinder::Apply(const std::string& name) {
  if (IsUnbound(name)) {
    return;
  }
  QWidget* widget = root_->findChild<QWidget*>(ToQ(name));
  if (widget == nullptr) {
    return;
  }
  Control c = form_.Get(name);
  QSignalBlocker block(widget);
  widget->setEnabled(c.enabled);
  widget->setVisible(c.visible);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    if (edit->text() != ToQ(c.text)) {
      edit->setText(ToQ(c.text));
    }
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
    if (text->toPlainText() != ToQ(c.text)) {
      text->setPlainText(ToQ(c.text));
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(ToQ(c.caption));
    if (button->isCheckable() && button->isChecked() != c.checked) {
      // An auto-exclusive radio refuses to be unchecked: a model that
      // unchecks a whole group would still show one checked.
      const bool exclusive = button->autoExclusive();
      if (!c.checked) {
        button->setAutoExclusive(false);
      }
      button->setChecked(c.checked);
      button->setAutoExclusive(exclusive);
    }
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // Rebuild only what changed, so typing is never disturbed.
    bool sameItems = combo->count() == static_cast<int>(c.items.size());
    for (int i = 0; sameItems && i < combo->count(); ++i) {
      sameItems = combo->itemText(i) == ToQ(c.items[static_cast<std::size_t>(i)].text) &&
                  combo->itemData(i).toLongLong() == c.items[static_cast<std::size_t>(i)].value;
    }
    if (!sameItems) {
      QString typed = combo->currentText();
      combo->clear();
      for (const ComboItem& item : c.items) {
        combo->addItem(ToQ(item.text), QVariant::fromValue(item.value));
      }
      combo->setEditText(typed);
    }
    if (combo->currentIndex() != c.selected) {
      combo->setCurrentIndex(c.selected);
    }
    if (combo->currentText() != ToQ(c.text)) {
      combo->setEditText(ToQ(c.text));
    }
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    list->clear();
    for (const ComboItem& item : c.items) {
      auto* entry = new QListWidgetItem(ToQ(item.text), list);
      if (c.kind == ControlKind::CheckList) {
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(item.value != 0 ? Qt::Checked : Qt::Unchecked);
      }
    }
    if (c.selected >= 0 && c.selected < list->count()) {
      list->setCurrentRow(c.selected);
      list->scrollToItem(list->currentItem());
    }
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    // Captions break lines with CR LF; a label breaks at LF alone.
    label->setText(ToQ(ReplaceAll(c.caption, "\r\n", "\n")));
  } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
    if (c.selected >= 0 && c.selected < tabs->count()) {
      tabs->setCurrentIndex(c.selected);
    }
  }
}

void FormBinder::ConnectUserEdits(const Control& control, QWidget* widget) {
  const std::string name = control.name;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    connect(edit, &QLineEdit::textChanged, this, [this, name](const QString& text) {
      form_.SetText(name, text.toStdString());
    });
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
    connect(text, &QPlainTextEdit::textChanged, this, [this, name, text] {
      form_.SetText(name, text->toPlainText().toStdString());
    });
  } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
    // A click always checks a radio button; the model unchecks the others of
    // its group.
    connect(radio, &QAbstractButton::clicked, this, [this, name] {
      form_.SetChecked(name, true);
      Apply(name);
    });
  } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    connect(check, &QAbstractButton::toggled, this, [this, name](bool checked) { form_.SetChecked(name, checked); });
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    connect(combo, &QComboBox::editTextChanged, this, [this, name](const QString& text) {
      form_.SetText(name, text.toStdString());
    });
    connect(combo, &QComboBox::currentIndexChanged, this, [this, name](int index) { form_.SetSelected(name, index); });
  } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
    connect(tabs, &QTabWidget::currentChanged, this, [this, name](int index) { form_.SetSelected(name, index); });
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    // Only the toggled item changes, and only while the model still holds
    // it there: a worker may have ticked, added or removed items since the
    // list was last shown.
    connect(list, &QListWidget::itemChanged, this, [this, name, list](QListWidgetItem* changed) {
      const int index = list->row(changed);
      const std::string text = changed->text().toStdString();
      const long long value = changed->checkState() == Qt::Checked ? 1 : 0;
      form_.EditItems(name, [&](std::vector<ComboItem>& items, int&) {
        if (index < 0 || index >= static_cast<int>(items.size()) ||
            items[static_cast<std::size_t>(index)].text != text || items[static_cast<std::size_t>(index)].value == value) {
          return false;
        }
        items[static_cast<std::size_t>(index)].value = value;
        return true;
      });
    });
  }
}

}  // namespace kestrova::ui
