#pragma once
// Runs a function on the main thread, from any thread: the reading sides show their messages
// and raise their main-thread handlers through it. The application object outlives every
// transport.

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

#include "common/Assert.h"

template <typename F>
void OnMainThread(F&& f) {
  QCoreApplication* app = QCoreApplication::instance();
  GL_ASSERT(app != nullptr);
  QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::QueuedConnection);
}
