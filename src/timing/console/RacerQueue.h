#pragma once
// The timing console's queues: one entry (TRacer) per racer or forerunner of the run being
// timed, in one of four queues — waiting at the start, on course, in the finish area (finished
// but not yet confirmed) and posted. Moving a racer moves his entry, Key and all; the window
// finds a racer's panel by that key.
//
// Main thread only.

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#include "eventdata/TimeClass.h"

enum TQueueIndex : int8_t { qiNone = -1, qiStart = 0, qiOnCourse = 1, qiFinish = 2, qiFinished = 3 };
constexpr int kQueueCount = 4;

// Run 1 and run 2 result texts (index 1 and 2; 0 unused).
using TRunResults = std::array<QString, 3>;

struct TRacer {
  int StartNum = 0;  // start number in this run
  QString Bib;       // the racer's key in the racer list
  bool Forerunner = false;
  int ForeIndex = 0;  // the forerunner's slot (order among forerunners)
  QString Name;
  TRunResults NetTime;  // 2 decimals
  QString Combined;     // total of both runs
  bool InStartQ = false;    // made for the start queue (racers at the start show no hint)
  bool IsSnowSeed = false;  // a snow seed, and the run is run 1
  int OnCourseTime = 0;     // whole seconds on course, counted by the console's clock
  int SequenceNum = -1;     // the timer's number for him in timer master mode; -1 not tracked
  QString SplitTime;        // net split text of SplitNumber
  int SplitNumber = 0;      // last split passed (0 none)
  QDateTime StartTime;      // the computer's clock at his start impulse
  // His start and finish times of day in this run: the impulse's or, for a racer loaded from
  // the file, the file's; NoTime when unknown. Dual-course partners are matched on them.
  TDateTime StartTOD = NoTime;
  TDateTime FinishTOD = NoTime;
  uint64_t Key = 0;  // unique for the life of the entry, whichever queue holds it

  // "12" or, for a forerunner, its bib as it stands.
  bool SameRacer(const TRacer& other) const { return Key == other.Key; }
};

// A list of entries with the queue operations of the console.
class TSortList {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }
  TRacer& operator[](int i);
  const TRacer& operator[](int i) const;
  TRacer& Last() { return (*this)[Count() - 1]; }
  const std::vector<TRacer>& Items() const { return fItems; }

  void AddNew(const TRacer& item) { fItems.push_back(item); }
  void InsertNew(int index, const TRacer& item);
  // Removes entry i and returns it.
  TRacer Take(int i);
  void Delete(int i) { Take(i); }
  // Moves entry from to position to (positions as after the move).
  void Move(int from, int to);
  void Clear() { fItems.clear(); }

  // Scans in order comparing bibs without regard to case: a forerunner entry, or any entry
  // when forerunner is false, matches at once; searching for a forerunner, the last racer
  // entry with the bib is the answer when no forerunner has it. -1 when none.
  int FindBibInQ(const QString& bib, bool forerunner) const;
  // The last entry the timer numbered seq; -1 for a negative seq or none.
  int FindSeqInQ(int seq) const;
  // The first entry with the start number; -1 when none.
  int FindStartInQ(int startNum) const;
  int FindKey(uint64_t key) const;
  // Both bibs found (racer search) and next to each other.
  bool AdjacentInQ(const QString& bib1, const QString& bib2) const;
  void RemoveForerunners();
  // The start order of the run: forerunners among themselves by slot, the others by start
  // number; with snowSeedsFirst (run 1) the snow seeds come first, in descending start number.
  void SortStartOrder(bool snowSeedsFirst);
  // Undoes the snow-seed order: each snow seed of the leading block of snow seeds and
  // forerunners goes back behind the last racer whose start number is not greater than his.
  void RestoreSnowSeeds();

 private:
  std::vector<TRacer> fItems;
};
