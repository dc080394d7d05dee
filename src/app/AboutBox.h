#pragma once
// The program's about box: its picture, name and version. At start-up it shows as a splash
// screen without its OK button and closes itself after three seconds.

#include <QDialog>

class QPushButton;

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  // splash: no OK button, no frame, closes itself after kSplashMillis.
  explicit TAboutBox(QWidget* parent = nullptr, bool splash = false);
  QPushButton* OKButton() const { return fOKButton; }

  static constexpr int kSplashMillis = 3000;

 private:
  QPushButton* fOKButton = nullptr;
};

// Shows the splash over parent: modal for the application, closed (and freed) by its timer or
// a click. Returns at once.
TAboutBox* ShowSplash(QWidget* parent);
