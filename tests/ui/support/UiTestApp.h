#pragma once
// The application object of the window tests, made once on the offscreen platform, and
// helpers to drive modal windows the way a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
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

// Base of the window test fixtures: the application exists before any member widget.
class TUiTest : public testing::Test {
 protected:
  TUiTest() { UiApp(); }
};
