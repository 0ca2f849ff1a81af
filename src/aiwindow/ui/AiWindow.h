#pragma once
// Window 2: the embedded browser with the server's interpretation page, the
// five kind buttons, the stock's name and the summary under the page. It
// shows the interpretation core's form and pages and passes the buttons to
// it; it decides nothing itself.
#include <QWidget>

#include "aiwindow/AiInterpretation.h"

class QGroupBox;
class QPlainTextEdit;
class QWebEngineView;

namespace kestrova::ui {

class FormBinder;

class AiWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit AiWindow(AiInterpretation& ai, QWidget* parent = nullptr);
  ~AiWindow() override;

  QWebEngineView* Browser() const { return browser_; }
  void Navigate(const std::string& url);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyLayout();
  void ShowSummary();

  AiInterpretation& ai_;
  QWebEngineView* browser_ = nullptr;
  QGroupBox* group_ = nullptr;
  QPlainTextEdit* summary_ = nullptr;
  FormBinder* binder_ = nullptr;
  bool stayOnTop_ = false;
  int summarySubscription_ = 0;
};

}  // namespace kestrova::ui
