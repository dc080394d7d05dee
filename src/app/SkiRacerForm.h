#pragma once
// The main window. For now a frame with its title; the racer grid, menus and commands
// join as their logic lands.

#include <QMainWindow>

class TSkiRacerForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TSkiRacerForm(QWidget* parent = nullptr);
};
