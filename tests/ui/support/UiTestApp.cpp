#include "UiTestApp.h"

#include <QTest>
#include <QTimer>

QApplication& UiApp() {
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

bool ShowActive(QWidget* w) {
  w->show();
  w->activateWindow();
  return QTest::qWaitForWindowActive(w);
}

std::shared_ptr<bool> WhenModal(QWidget* dialog, std::function<void()> script) {
  auto ran = std::make_shared<bool>(false);
  QTimer::singleShot(0, dialog, [dialog, script, ran] {
    if (!QTest::qWaitForWindowActive(dialog)) {
      dialog->close();
      return;
    }
    *ran = true;
    script();
  });
  return ran;
}

// Fontconfig keeps its font cache to the end of the process; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
