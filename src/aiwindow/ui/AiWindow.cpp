#include "aiwindow/ui/AiWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QWebEngineView>

#include "aiwindow/AiLayout.h"
#include "aiwindow/AiWindowControls.h"
#include "shell/ui/FormBinder.h"
#include "shell/ui/UiThread.h"

namespace kestrova::ui {

namespace {

using namespace aiform;

struct KindButton {
  std::string_view name;
  AiKind kind;
  int x;
  int width;
};

// Along the top, above the browser.
constexpr KindButton kKindButtons[] = {
    {kRestructuringButton, AiKind::Restructuring, 150, 100}, {kProgressButton, AiKind::Progress, 255, 130},
    {kEventButton, AiKind::Event, 390, 95},                  {kBusinessButton, AiKind::Business, 490, 95},
    {kDeepButton, AiKind::Deep, 590, 95},
};

void Place(QWidget* widget, const Rect& r) {
  widget->setGeometry(r.x, r.y, r.width, r.height);
}

}  // namespace

AiWindow::AiWindow(AiInterpretation& ai, QWidget* parent) : QWidget(parent, Qt::Window), ai_(ai) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(ToQ(kWindowName));
  setWindowTitle(ToQ(kTitle));
  resize(kDesignWidth, kDesignHeight);

  auto* name = new QLabel(this);
  name->setObjectName(ToQ(kNameLabel));
  name->setGeometry(8, 12, 135, 24);
  for (const KindButton& each : kKindButtons) {
    auto* button = new QPushButton(this);
    button->setObjectName(ToQ(each.name));
    button->setGeometry(each.x, 10, each.width, 28);
  }

  browser_ = new QWebEngineView(this);
  browser_->setObjectName(ToQ(kBrowser));

  // Made after the browser so that it stays above it when maximised.
  group_ = new QGroupBox(ToQ("个股信息"), this);
  group_->setObjectName(ToQ(kSummaryGroup));
  summary_ = new QPlainTextEdit(group_);
  summary_->setObjectName(ToQ(kSummaryEdit));
  summary_->setReadOnly(true);

  // The summary's line breaks are CR LF; the box shows each as one break.
  binder_ = new FormBinder(ai.WindowForm(), this, {std::string(kSummaryEdit)});
  QPointer<AiWindow> self(this);
  summarySubscription_ = ai.WindowForm().Subscribe([self](const std::string& name) {
    if (name == kSummaryEdit) {
      PostToUi(QCoreApplication::instance(), [self] {
        if (self) {
          self->ShowSummary();
        }
      });
    }
  });
  ShowSummary();
  for (const KindButton& each : kKindButtons) {
    binder_->OnClicked(each.name, [this, kind = each.kind] { ai_.OnKindButton(kind); });
  }
  ApplyLayout();
  browser_->load(QUrl::fromLocalFile(QString::fromStdString(ai.WelcomePage().string())));
}

AiWindow::~AiWindow() {
  ai_.WindowForm().Unsubscribe(summarySubscription_);
  // The page goes before the profile it belongs to.
  delete browser_;
  ai_.OnWindowDestroyed();
}

void AiWindow::Navigate(const std::string& url) {
  browser_->load(QUrl(QString::fromStdString(url)));
}

void AiWindow::ShowSummary() {
  QString text = ToQ(ai_.WindowForm().Text(kSummaryEdit));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (summary_->toPlainText() != text) {
    summary_->setPlainText(text);
  }
}

void AiWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    ApplyLayout();
  }
}

void AiWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplyLayout();
}

void AiWindow::ApplyLayout() {
  WindowSizeState state = isMinimized()   ? WindowSizeState::Minimized
                          : isMaximized() ? WindowSizeState::Maximized
                                          : WindowSizeState::Normal;
  std::optional<AiWindowLayout> layout = AiLayoutForSize(state, width(), height());
  if (!layout) {
    return;
  }
  Place(browser_, layout->browser);
  Place(group_, layout->group);
  Place(summary_, layout->summary);
  if (layout->stayOnTop != stayOnTop_) {
    stayOnTop_ = layout->stayOnTop;
    bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop_);
    if (shown) {
      show();  // changing a window flag hides the window
    }
  }
}

}  // namespace kestrova::ui
