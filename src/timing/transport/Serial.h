#pragma once
// The transport of a timer on a serial port, with the scoreboard on its own serial port or on
// the timer's (shared), and the factory the console and the setup dialog use.

#include <QMutex>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

#include "timing/transport/BaseSerial.h"
#include "timing/transport/SerialThread.h"
#include "timing/transport/VirtualSerial.h"

class TSerial;

// A device model's serial settings as the port takes them: parity 'N', 'E' or 'O', the stop
// bits as the port's code. Stop bits other than 1 or 2 raise ESerialError.
struct TSerialParams {
  int baud;
  int bits;
  char parity;
  int stop;
};
TSerialParams PortParams(const IPortSettings& device);

// Connects the links of a transport under construction: the timer (isScoreBd false) or the
// scoreboard (true). Without one, TSerial::DfltCreateCallback connects them.
using TCreateSerialCallback = std::function<void(TSerial& sender, bool isScoreBd)>;

class TSerial : public TBaseSerial {
  Q_OBJECT

 public:
  // Creates the timer's reader thread and connects it, then, unless the scoreboard shares
  // the timer's port or this is timer B, the scoreboard's when a scoreboard port is set.
  // Failure raises ESerialError or ESerialThreadError; nothing is left behind.
  TSerial(QStringList* startTimes, QStringList* finishTimes, bool timerB, bool usb,
          TCreateSerialCallback callback = {}, TScoreboardQueue::TClock scoreboardClock = {});
  // Stops the reader threads.
  ~TSerial() override;

  // Opens the timer's port (isScoreBd false) or the scoreboard's with the model's settings
  // and starts its reader thread.
  void DfltCreateCallback(bool isScoreBd);

  // Whether the timer's port is also the scoreboard's (the " Shared" suffix ignored, any
  // case). Timer B never serves the scoreboard.
  bool SharedPort() const;

  void SendScoreboardLine(const QString& time, const QString& bib, const QString& rank,
                          const QString& type) override;
  void SetTimerBib(const QString& bib, bool start) override;

  bool TimerAborted() const { return fAborted; }
  bool ScoreboardAborted() const { return fScoreAborted; }
  TSerialThread* TimerThread() const { return fSerial.get(); }
  TSerialThread* ScoreBdThread() const { return fScoreboard; }
  // Scoreboard lines waiting for the port.
  int PendingScoreboardLines() const;

 protected:
  void PollTick() override;
  void NextTurn() override;

 private:
  QString TimerPort() const;
  // The reader thread's OnCheck4Data: the next scoreboard line, empty for none.
  QString NextScoreboardText();
  // A reader thread has ended (main thread).
  void ThreadTerminated(TSerialThread& thread);
  // Link down: the lines received before are dispatched, then OnSerialAbort is raised.
  void LinkDown();

  bool fAborted = true;
  bool fScoreAborted = true;
  mutable QMutex fScoreBdLock;
  std::deque<QString> fScoreBdList;  // declared before the threads: they use it until stopped
  std::unique_ptr<TSerialThread> fSerial;
  std::unique_ptr<TSerialThread> fScoreboardThread;  // the scoreboard's own port
  TSerialThread* fScoreboard = nullptr;              // fScoreboardThread, or fSerial when shared
};

// The factory: the timer's port (timer B's when timerB) decides the transport. No port
// ("", or beginning with "None") shows the "No serial port specified" message and gives
// nullptr; a port that cannot be opened shows its error and gives nullptr; other failures
// are raised. "Training" (any case) builds the network training link (VirtualSerial.h),
// connected through virtualCallback; it raises EVirtualSerial when it cannot listen. The Timy
// on USB ("Timy…") is not available yet and raises ESerialError.
std::unique_ptr<TBaseSerial> CreateSerial(QStringList* startTimes, QStringList* finishTimes, bool timerB,
                                          TCreateSerialCallback callback = {},
                                          TScoreboardQueue::TClock scoreboardClock = {},
                                          TCreateVirtualSerialCallback virtualCallback = {});

// Whether a timer port setting names what a transport can open: "Training" (any case), a port
// of the machine (ListSerialPorts) or another existing device path. A blank setting is not.
bool TimerPortValid(const QString& port);
