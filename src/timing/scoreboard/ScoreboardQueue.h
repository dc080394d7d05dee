#pragma once
// The scoreboard queue of a transport: the console queues what the board should show, each
// item with the time it stays on the board, and the transport's poll serves the queue, writing
// one line per change. Main thread only.

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

// What a queued item is.
enum TSBStringType { sbsRunTime, sbsBib, sbsNetTime, sbsSplitTime, sbsTotalTime };

// One queued item.
struct TScoreBdMessage {
  QString sbrTime;    // the time text to show, or the bib drawn into the time digits
  QString sbrBib;     // lower-cased
  QString sbrRank;    // empty unless the rank is shown
  QString sbrType;    // "A".."E" for splits 1..5, "F" for a total, empty otherwise
  int sbrDelay = -1;  // seconds on the board; -1: shown once, replaced by anything newer

  bool operator==(const TScoreBdMessage&) const = default;
};

// The display settings of section "Setup Dialog".
struct TScoreboardDisplay {
  int netTime = 10;       // "Display Time"
  int splitTime = 10;     // "Display Split Time"
  int totalTime = 10;     // "Display Total Time"
  bool rank = false;      // "Display Rank"
  bool runTime = false;   // "Display Running Time"
  bool oneBoard = false;  // "One Scoreboard": the bib of the racer on course instead of his time
};

// The display settings as stored; the rank is shown while the setup dialog tests a port.
TScoreboardDisplay ReadScoreboardDisplay();

// The time text of a bib drawn on the board's time digits: "  :  .  " with the bib's last
// character in column 5, the one before in column 4 and the third from last in column 2,
// lower-cased. A shorter bib leaves the missing columns blank.
QString BibTimeText(const QString& bib);

class TScoreboardQueue {
 public:
  // Writes one line: time text, bib, rank, type letter (all empty: a blank board).
  using TWriter =
      std::function<void(const QString& time, const QString& bib, const QString& rank, const QString& type)>;
  // Milliseconds of a monotonic clock.
  using TClock = std::function<int64_t()>;

  // Without a clock the queue reads the system's monotonic clock.
  TScoreboardQueue(const TScoreboardDisplay& display, TWriter writer, TClock clock = {});

  // Queues one item; split is the split number (1..5) of a split time.
  void SendToScoreboard(const QString& time, const QString& bib, const QString& rank, TSBStringType type,
                        int split);
  // A net time when runResult; else the bib in one-board mode (when there is one), else a
  // running time.
  void SendToScoreboard(const QString& time, const QString& bib, const QString& rank, bool runResult);

  // The poll's turn: decides what the board shows next and writes it.
  void Serve();

  const std::deque<TScoreBdMessage>& Messages() const { return fScoreboardFIFO; }
  bool FIFOEmpty() const { return fFIFOEmpty; }
  const TScoreboardDisplay& Display() const { return fDisplay; }
  void SetDisplay(const TScoreboardDisplay& display) { fDisplay = display; }

 private:
  void Write(const TScoreBdMessage& m);

  TScoreboardDisplay fDisplay;
  TWriter fWriter;
  TClock fClock;
  std::deque<TScoreBdMessage> fScoreboardFIFO;
  bool fFIFOEmpty = true;
  int64_t fLastUpdate = 0;  // clock reading of the last line written
  QString fLastBib;
};
