#pragma once
// The application object of the window tests, made once on the offscreen platform, and
// helpers to drive modal windows the way a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

QApplication& UiApp();

// Shows a window and waits until it is the active one (focus works only there).
bool ShowActive(QWidget* w);

// Runs script once dialog is up inside its modal loop (opened by open()); the script
// drives it and must close it. The flag tells afterwards whether the script ran (the dialog
// came up and became active).
std::shared_ptr<bool> WhenModal(QWidget* dialog, std::function<void()> script);

// Runs script once a modal window of type T has come up (polled: for windows that the code under
// test makes and opens itself). The flag tells afterwards whether the script ran.
template <class T>
std::shared_ptr<bool> WhenModalOf(std::function<void(T&)> script) {
  auto ran = std::make_shared<bool>(false);
  auto poll = std::make_shared<std::function<void(int)>>();
  std::weak_ptr<std::function<void(int)>> self = poll;
  *poll = [ran, script, self](int tries) {
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
      *ran = true;
      script(*d);
      return;
    }
    auto next = self.lock();
    if (next && tries > 0) QTimer::singleShot(20, [next, tries] { (*next)(tries - 1); });
  };
  QTimer::singleShot(0, [poll] { (*poll)(250); });
  return ran;
}

// Base of the window test fixtures: the application exists before any member widget.
class TUiTest : public testing::Test {
 protected:
  TUiTest() { UiApp(); }
};
