#pragma once
// Binds the widgets under a root widget to the entries of a Form by
// objectName, both ways: a model change updates the widget (signals blocked,
// on the UI thread); a user edit writes the model. Click handlers only call
// core operations.
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Form.h"

class QWidget;

namespace kestrova::ui {

QString ToQ(std::string_view text);

class FormBinder final : public QObject {
  Q_OBJECT
 public:
  // Controls named in `unbound` are left to their window (the log box, whose
  // text is the shell's).
  FormBinder(Form& form, QWidget* root, std::vector<std::string> unbound = {});
  ~FormBinder() override;

  // Runs `handler` when the named button or radio button is clicked by the
  // user, and when the user changes the named check box's state: by a click,
  // the keyboard or a screen reader's toggle action, which clicks nothing.
  // Never when the model changes it. The model already holds the new state.
  void OnClicked(std::string_view name, std::function<void()> handler);

  // Runs `handler` when the named control is double-clicked.
  void OnDoubleClicked(std::string_view name, std::function<void()> handler);

  // Copies every control's model state to its widget now.
  void ApplyAll();

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Apply(const std::string& name);
  bool IsUnbound(const std::string& name) const;
  void ConnectUserEdits(const Control& control, QWidget* widget);

  Form& form_;
  QWidget* root_;
  std::vector<std::string> unbound_;
  std::vector<std::pair<QObject*, std::function<void()>>> doubleClicks_;
  int subscription_ = 0;
};

}  // namespace kestrova::ui
