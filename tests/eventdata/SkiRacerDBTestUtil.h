#pragma once
// Helpers of the event database tests: racer records, a file with a race of racers written
// straight into the tables, and a recorder of notifications.

#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "EventFileTestUtil.h"
#include "common/Prompt.h"
#include "eventdata/SkiRacerDB.h"

inline TSkiRacerRecord MakeRacer(const QString& bib, const QString& name, int startNumber = 1) {
  TSkiRacerRecord r;
  r.SetBib(bib);
  r.SetName(name);
  r.srStartNumber = static_cast<SkierRange>(startNumber);
  r.srGender = Men;
  return r;
}

// Writes racers 1..count (bib = start number = i, "RACER, Number i") into race raceID
// directly, run 1 started at 10:00:00 + i seconds when started is set. Fast enough for
// thousands of racers.
inline void InsertRacersDirectly(TSqliteConnection& db, int raceID, int count, bool started = false,
                                 int firstBib = 1) {
  TSqliteTransaction tx(db);
  TSqliteStatement racer = db.Prepare(u"INSERT INTO Racers (Name, Gender, YOB) VALUES (?, 1, 2000)");
  TSqliteStatement entry = db.Prepare(u"INSERT INTO RaceData (RaceID, RacerID, Bib) VALUES (?, ?, ?)");
  TSqliteStatement run = db.Prepare(
      u"INSERT INTO RunData (RaceID, RacerID, RunNumber, StartNum, RacerState, StartTime) VALUES (?, ?, ?, "
      u"?, ?, ?)");
  for (int i = firstBib; i < firstBib + count; ++i) {
    racer.BindAll(QStringLiteral("RACER, Number %1").arg(i));
    racer.Execute();
    racer.Reset();
    const int64_t racerID = db.LastInsertRowId();
    entry.BindAll(raceID, racerID, i);
    entry.Execute();
    entry.Reset();
    for (int r = 1; r <= 2; ++r) {
      const bool go = started && r == 1;
      run.BindAll(raceID, racerID, r, r == 1 ? std::optional<int>(i) : std::nullopt,
                  static_cast<int>(go ? TRacerState::OnCourse : TRacerState::DNS),
                  go ? std::optional<double>((36000.0 + i) / 86400.0) : std::nullopt);
      run.Execute();
      run.Reset();
    }
  }
  tx.Commit();
}

// Records every notification (the racer's run times copied while they live).
class TEventRecorder {
 public:
  struct TSeen {
    TFileEventRecord event;
    TRunTime runTime;
    bool hadRunTime = false;
  };

  explicit TEventRecorder(IFileEvent& notifier = FileEvent()) : fNotifier(notifier) {
    fHandle = fNotifier.AddEventHandler(TFileEventHandler(this, &TEventRecorder::OnEvent));
  }
  ~TEventRecorder() { fNotifier.RemoveEventHandler(fHandle); }
  TEventRecorder(const TEventRecorder&) = delete;
  TEventRecorder& operator=(const TEventRecorder&) = delete;

  void OnEvent(const TFileEventRecord& e) {
    TSeen s;
    s.event = e;
    s.hadRunTime = e.Racer.srRunTime != nullptr;
    if (s.hadRunTime) s.runTime.Copy(*e.Racer.srRunTime);
    s.event.Racer.srRunTime = nullptr;
    fSeen.push_back(s);
  }

  std::vector<TSeen> fSeen;

 private:
  IFileEvent& fNotifier;
  int fHandle = 0;
};

// A temporary folder, the template, a quiet operator and a clean process-wide connection.
class TDbFixtureBase {
 protected:
  TDbFixtureBase() { TSkiRacerDB::SetTemplatePath(BlankTemplate()); }
  ~TDbFixtureBase() { TSkiRacerDB::ReleaseAllDBs(); }

  QString PathOf(const QString& name) const { return fDir.filePath(name); }

  // A new event file with its first race, closed again.
  QString NewFile(const QString& name = QStringLiteral("race.db3")) {
    const QString path = PathOf(name);
    { TSkiRacerDB created(path, dmCreateBlank); }
    return path;
  }

  QTemporaryDir fDir;
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
};
