#include "timing/scoreboard/ScoreboardQueue.h"

#include <chrono>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "timing/scoreboard/Scoreboards.h"

using namespace Settings;

namespace {

int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString TypeLetter(TSBStringType type, int split) {
  if (type == sbsTotalTime) return QStringLiteral("F");
  if (type == sbsSplitTime && split >= 1 && split <= 5) return QString(QChar('A' + split - 1));
  return QString();
}

}  // namespace

TScoreboardDisplay ReadScoreboardDisplay() {
  IPersistenceServer& store = PersistenceServer();
  TScoreboardDisplay d;
  d.netTime = ReadSetting(store, SetupDialog::DisplayTime);
  d.splitTime = ReadSetting(store, SetupDialog::DisplaySplitTime);
  d.totalTime = ReadSetting(store, SetupDialog::DisplayTotalTime);
  d.rank = ReadSetting(store, SetupDialog::DisplayRank) || !ScoreboardPortOverride().isEmpty();
  d.runTime = ReadSetting(store, SetupDialog::DisplayRunningTime);
  d.oneBoard = ReadSetting(store, SetupDialog::OneScoreboard);
  return d;
}

QString BibTimeText(const QString& bib) {
  QString text = QStringLiteral("  :  .  ");
  const qsizetype n = bib.size();
  // Columns 5, 4 and 2 take the last, the one before and the third from last character.
  const int columns[] = {5, 4, 2};
  for (int i = 0; i < 3 && i < n; ++i) text[columns[i] - 1] = bib[n - 1 - i];
  return text.toLower();
}

TScoreboardQueue::TScoreboardQueue(const TScoreboardDisplay& display, TWriter writer, TClock clock)
    : fDisplay(display),
      fWriter(std::move(writer)),
      fClock(clock ? std::move(clock) : TClock(SteadyMilliseconds)) {
  fLastUpdate = fClock();
}

void TScoreboardQueue::SendToScoreboard(const QString& time, const QString& bib, const QString& rank,
                                        bool runResult) {
  TSBStringType type = sbsRunTime;
  if (runResult)
    type = sbsNetTime;
  else if (fDisplay.oneBoard && !bib.isEmpty())
    type = sbsBib;
  SendToScoreboard(time, bib, rank, type, 0);
}

void TScoreboardQueue::SendToScoreboard(const QString& time, const QString& bib, const QString& rank,
                                        TSBStringType type, int split) {
  // A running time (or bib) arriving while the board is busy: it waits behind the item shown,
  // and only the newest waiting one is kept, so the board never shows an outdated time.
  const bool transient = type == sbsRunTime || type == sbsBib;
  bool replaceWaiting = false;
  if (transient && fScoreboardFIFO.size() > 1) {
    if (fScoreboardFIFO.back().sbrDelay >= 0) return;
    replaceWaiting = true;
  }
  if (type != sbsNetTime && fDisplay.netTime <= 0) return;
  if (type == sbsTotalTime && fDisplay.totalTime <= 0) return;
  if (type == sbsSplitTime && fDisplay.splitTime <= 0) return;

  TScoreBdMessage m;
  m.sbrTime = time;
  if (type == sbsBib) {
    if (bib.compare(fLastBib, Qt::CaseInsensitive) == 0) return;
    fLastBib = bib;
    m.sbrTime = BibTimeText(bib);
  }
  m.sbrBib = bib.toLower();
  if (fDisplay.rank) m.sbrRank = rank;
  m.sbrType = TypeLetter(type, split);
  switch (type) {
    case sbsRunTime:
    case sbsBib:
      m.sbrDelay = -1;
      break;
    case sbsNetTime:
      m.sbrDelay = fDisplay.netTime;
      break;
    case sbsSplitTime:
      m.sbrDelay = fDisplay.splitTime;
      break;
    case sbsTotalTime:
      m.sbrDelay = fDisplay.totalTime;
      break;
  }
  if (replaceWaiting)
    fScoreboardFIFO.back() = m;
  else
    fScoreboardFIFO.push_back(m);
}

void TScoreboardQueue::Write(const TScoreBdMessage& m) {
  if (fWriter) fWriter(m.sbrTime, m.sbrBib, m.sbrRank, m.sbrType);
}

void TScoreboardQueue::Serve() {
  auto& q = fScoreboardFIFO;
  if (q.empty()) return;

  // An item that has had its turn gives way to anything that is to stay on the board.
  while (q.size() >= 2 && q[0].sbrDelay <= 0 && q[1].sbrDelay >= 0) {
    q.pop_front();
    fFIFOEmpty = true;
  }

  const int64_t now = fClock();
  const int64_t elapsed = (now - fLastUpdate) / 1000;  // whole seconds
  const int delay = q.front().sbrDelay;
  if (fFIFOEmpty || (delay > 0 && elapsed >= delay)) {
    if (!fFIFOEmpty) q.pop_front();  // shown long enough
    if (q.empty()) {
      Write(TScoreBdMessage{});
    } else {
      const TScoreBdMessage head = q.front();
      if (head.sbrDelay < 0) q.pop_front();
      fLastUpdate = now;
      Write(head);
    }
  }

  // Of the items shown once, only the last of the queue may wait.
  for (size_t i = 0; i + 1 < q.size();) {
    if (q[i].sbrDelay < 0)
      q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  fFIFOEmpty = q.empty();
}
