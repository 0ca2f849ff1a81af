// The module's entry: makes window 2 for the program that loaded it.
#include <QObject>

#include "aiwindow/ui/AiWindow.h"
#include "aiwindow/ui/AiWindowModule.h"

namespace kestrova::ui {

class AiWindowPlugin final : public QObject, public AiWindowModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KESTROVA_AI_WINDOW_MODULE_IID)
  Q_INTERFACES(kestrova::ui::AiWindowModule)

 public:
  QWidget* CreateWindow(AiInterpretation& ai) override { return new AiWindow(ai); }
  void Navigate(QWidget* window, const std::string& url) override {
    if (auto* aiWindow = qobject_cast<AiWindow*>(window)) {
      aiWindow->Navigate(url);
    }
  }
};

}  // namespace kestrova::ui

#include "AiWindowPlugin.moc"
