#include "timing/transport/VirtualSerial.h"

#include <QMutexLocker>
#include <QPointer>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "common/Prompt.h"
#include "timing/protocols/Timers.h"
#include "timing/transport/MainThread.h"

namespace {

const QString kPortVariable = QStringLiteral("GATELOG_TCP_PORT");

}  // namespace

TVirtualSerial::TVirtualSerial(QStringList* startTimes, QStringList* finishTimes,
                               TCreateVirtualSerialCallback callback, TScoreboardQueue::TClock scoreboardClock)
    : TBaseSerial(startTimes, finishTimes, false, std::move(scoreboardClock)) {
  const int port = TimerNetworkPort();
  if (port <= 0 || port > 65535) throw EVirtualSerial(TMsg::TrainingNoValidPort, {kPortVariable});
  fPort = static_cast<quint16>(port);

  const QString peer = ReadSetting(PersistenceServer(), Settings::SetupDialog::TrainingPeer).trimmed();
  if (!fPeer.setAddress(peer)) throw EVirtualSerial(TMsg::TrainingPeerNotAddress, {peer});
  // A peer on this computer: nobody else can even connect. Any other: the server must be
  // reachable on the network, and serves that address only.
  if (fPeer.isLoopback())
    fListenAddress = fPeer.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::LocalHostIPv6)
                                                                       : QHostAddress(QHostAddress::LocalHost);
  else
    fListenAddress = QHostAddress(QHostAddress::Any);

  fServer.OnLine = [this](const QString& line) { Received(line); };
  fServer.TakeTexts = [this] { return TakeTexts(); };
  fServer.Hold = [this] { return PendingLines() >= kHoldLines; };
  fServer.OnLineTooLong = [](const QString& peerName) {
    const QString message = FormatMsg(TMsg::TrainingLineTooLong, {peerName, TTrainingServer::kMaxLineLength});
    OnMainThread([message] { Prompt().Show(TMsgType::Warning, message); });
  };
  if (callback) callback(*this);
  const QString error = fServer.Start(fListenAddress, fPort, fPeer);
  if (!error.isEmpty()) throw EVirtualSerial(TMsg::TrainingListenFailed, {port, error});
}

TVirtualSerial::~TVirtualSerial() {
  fServer.Stop();
  QMutexLocker locker(&fCommandsLock);
  fCommands.clear();
}

void TVirtualSerial::Received(const QString& line) {
  // Posted before the line is queued, which wakes the main thread at once: there the raw line
  // comes before the event it makes.
  if (OnSyncString)
    OnMainThread([self = QPointer<TVirtualSerial>(this), line] {
      if (!self) return;
      const auto handler = self->OnSyncString;
      if (handler) handler(line);
    });
  FilterIncoming(line, -1);
}

void TVirtualSerial::SendString(const QString& str) {
  QMutexLocker locker(&fCommandsLock);
  fCommands.push_back(str);
  // Texts nobody collects (a scoreboard line a second, all day) must not pile up.
  while (fCommands.size() > static_cast<size_t>(kMaxTexts)) fCommands.pop_front();
}

void TVirtualSerial::SendScoreboardLine(const QString& time, const QString& bib, const QString& rank,
                                        const QString& type) {
  TBaseSerial::SendScoreboardLine(time, bib, rank, type);
  // The line keeps its CR: peers expect "SCOREBOARD …\r\r\n" on the wire.
  SendString(QStringLiteral("SCOREBOARD ") + ScoreboardStr());
}

QStringList TVirtualSerial::TakeTexts() {
  QMutexLocker locker(&fCommandsLock);
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(fCommands.size()));
  for (QString& t : fCommands) texts.append(std::move(t));
  fCommands.clear();
  return texts;
}

int TVirtualSerial::PendingTexts() const {
  QMutexLocker locker(&fCommandsLock);
  return static_cast<int>(fCommands.size());
}
