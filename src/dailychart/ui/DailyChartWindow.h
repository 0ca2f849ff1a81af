#pragma once
// Window 3: the daily K-line picture of the selected stock. Made hidden with
// the main window and owned by it; its close button only hides it.
#include <QWidget>

#include "dailychart/DailyChart.h"

class QLabel;

namespace kestrova::ui {

class FormBinder;

class DailyChartWindow final : public QWidget {
  Q_OBJECT
 public:
  DailyChartWindow(DailyChart& chart, QWidget* owner);
  ~DailyChartWindow() override;

  QLabel* PictureBox() const { return picture_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowPicture();

  DailyChart& chart_;
  QLabel* picture_ = nullptr;
  int subscription_ = 0;
};

// Loads window 3 at start-up (through the main window's life) and wires
// "日线图".
void ConnectDailyChart(QWidget& mainWindow, FormBinder& mainBinder, DailyChart& chart);

}  // namespace kestrova::ui
