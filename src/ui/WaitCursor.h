#pragma once
// The wait cursor over the whole program for the length of a scope (a sort, a bulk change).

#include <QGuiApplication>

class TWaitCursor {
 public:
  explicit TWaitCursor(bool on = true) : fOn(on) {
    if (fOn) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TWaitCursor() {
    if (fOn) QGuiApplication::restoreOverrideCursor();
  }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  bool fOn;
};
