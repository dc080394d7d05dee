#pragma once
// The signals that end a desktop program from outside: SIGTERM (log-out, shutdown), SIGHUP
// (its terminal closed) and SIGINT (Ctrl+C). The handler only writes the signal's number into
// a pipe; the user-interface thread reads it through a socket notifier and runs the program's
// own way of ending, never inside the signal handler.
//
// One object per process, made on the user-interface thread after the application object.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TShutdownSignals : public QObject {
  Q_OBJECT
 public:
  // onSignal runs on the user-interface thread with the signal's number, once per signal.
  explicit TShutdownSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
  ~TShutdownSignals() override;

 private:
  void Drain();

  std::function<void(int)> fOnSignal;
  QSocketNotifier* fNotifier = nullptr;
};
