// The event database: a whole start order, renumbering the bibs of a race, copying a race,
// copying a whole file.
#include <QSet>

#include "common/Assert.h"
#include "common/Format.h"
#include "eventdata/SkiRacerDBInternal.h"

// Replaces the start order of one run (1 or 2) with the given list. Each line must name a racer,
// no racer may appear twice, and the list must be as long as the count of racers not deleted. A
// failing check throws before anything is written.
void TSkiRacerDB::WriteStartOrder(int run, const std::vector<TStartOrderEntry>& entries, bool clearSnowSeeds) {
  GL_ASSERT(run == 1 || run == 2);
  EnsureRacerList();
  EnsureIndexed();
  // Which entry of the racer list each line is, and that every live racer is there once.
  std::vector<int> at(entries.size());
  QSet<int> seen;
  seen.reserve(static_cast<qsizetype>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    // e is an index into fRacerView. A bib with no entry gives a negative value and throws
    // DbBibNotFound, naming the file.
    const int e = EntryIndexOfBib(entries[i].bib, true);
    if (e < 0) throw ESkiRaceDB(TMsg::DbBibNotFound, {entries[i].bib, fFileName});
    // Two lines that resolve to the same entry throw DbStartOrderTwice, naming the bib of the
    // second line.
    if (seen.contains(e)) throw ESkiRaceDB(TMsg::DbStartOrderTwice, {entries[i].bib});
    seen.insert(e);
    at[i] = e;
  }
  // With 5 racers not deleted, a 4-line list throws DbStartOrderIncomplete with 4 and 5, even when
  // every line matched a racer.
  const int live = static_cast<int>(std::count_if(fRacerView.begin(), fRacerView.end(),
                                                  [](const TRacerEntry& e) { return !e.racer.srIsDeleted; }));
  if (static_cast<int>(entries.size()) != live)
    throw ESkiRaceDB(TMsg::DbStartOrderIncomplete, {static_cast<int>(entries.size()), live});

  // What changes: only those rows are written.
  struct TChange {
    // line indexes entries and entry indexes fRacerView. The three flags say which of start
    // number, snow seed and run-2 state differ; snowSeed is the value to store either way.
    size_t line;
    int entry;
    bool number, snow, state;
    bool snowSeed;
  };
  std::vector<TChange> changes;
  // r is the zero-based index into srStartNums for this run.
  const size_t r = static_cast<size_t>(run - 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    const TStartOrderEntry& w = entries[i];
    const TRacerEntry& e = fRacerView[static_cast<size_t>(at[i])];
    // An explicit snowSeed on the line wins. Otherwise clearSnowSeeds forces false, or the stored
    // value is kept. Example: clearSnowSeeds true, no value on the line, racer stored with true
    // gives false, so the snow flag is set.
    const bool snowSeed = w.snowSeed.value_or(clearSnowSeeds ? false : e.racer.srSnowSeed);
    const TChange c{i,
                    at[i],
                    e.racer.srStartNums[r] != w.startNumber,
                    e.racer.srSnowSeed != snowSeed,
                    w.run2State && e.runTime.GetRacerState(2) != *w.run2State,
                    snowSeed};
    // Unchanged lines are dropped, so a list equal to the stored order writes no rows and posts no
    // racer.
    if (c.number || c.snow || c.state) changes.push_back(c);
  }
  // Deleted racers must end with no start number in this run; the SQL below clears all of theirs
  // at once, only when at least one still has one.
  const bool deletedNumbered = std::any_of(fRacerView.begin(), fRacerView.end(), [r](const TRacerEntry& e) {
    return e.racer.srIsDeleted && e.racer.srStartNums[r] != 0;
  });

  {
    // Memory is changed only after Commit returns, so an exception inside this scope leaves
    // fRacerView with the old order.
    TWriteScope scope(*this);
    if (deletedNumbered)
      ExecCached(*fConn,
                 QStringLiteral("UPDATE RunData SET StartNum = NULL WHERE RaceID = ? AND RunNumber = ? AND "
                                "RacerID IN (SELECT RacerID FROM RaceData WHERE RaceID = ? AND Deleted <> 0)"),
                 fRaceID, run, fRaceID);
    // Each statement is prepared once and rebound for every change below.
    TCachedStatement number(*fConn, QStringLiteral("UPDATE RunData SET StartNum = ? WHERE RaceID = ? AND "
                                                   "RacerID = ? AND RunNumber = ?"));
    TCachedStatement snow(*fConn, QStringLiteral("UPDATE RaceData SET SnowSeed = ? WHERE RaceID = ? AND "
                                                 "RacerID = ? AND Deleted = 0"));
    // Setting a run-2 state also clears that racer's run-2 time in the file.
    TCachedStatement state(*fConn, QStringLiteral("UPDATE RunData SET RacerState = ?, RunTime = NULL WHERE "
                                                  "RaceID = ? AND RacerID = ? AND RunNumber = 2"));
    // Reset after each execution lets the same statement be bound again for the next change.
    const auto run1 = [](TCachedStatement& st) {
      st->Execute();
      st->Reset();
    };
    for (const TChange& c : changes) {
      const TStartOrderEntry& w = entries[c.line];
      const int racerID = fRacerView[static_cast<size_t>(c.entry)].racerID;
      if (c.number) {
        number->BindAll(w.startNumber, fRaceID, racerID, run);
        run1(number);
      }
      if (c.snow) {
        // The snow-seed update matches only rows not deleted.
        snow->BindAll(c.snowSeed, fRaceID, racerID);
        run1(snow);
      }
      if (c.state) {
        state->BindAll(static_cast<int>(*w.run2State), fRaceID, racerID);
        run1(state);
      }
    }
    scope.Commit();
  }

  // The file has it all now: the racer list follows, then every changed racer is announced.
  for (TRacerEntry& e : fRacerView)
    if (e.racer.srIsDeleted) e.racer.srStartNums[r] = 0;
  for (const TChange& c : changes) {
    TRacerEntry& e = fRacerView[static_cast<size_t>(c.entry)];
    // The stored start number is narrowed to SkierRange to match the in-memory field.
    e.racer.srStartNums[r] = static_cast<SkierRange>(entries[c.line].startNumber);
    e.racer.srSnowSeed = c.snowSeed;
    if (c.state) e.runTime.SetRacerState(2, *entries[c.line].run2State);
  }
  NoteChange(true);
  // Set to -1 after the write, as MapBibs also does.
  fRacerCnt = -1;
  for (const TChange& c : changes) {
    TRacerEntry& e = fRacerView[static_cast<size_t>(c.entry)];
    // Each posted record is a copy whose srRunTime points at the entry's own run time. It goes out
    // as rcUpdated when the run-2 state changed, as rcStartNumber otherwise.
    TSkiRacerRecord racer = e.racer;
    racer.srRunTime = &e.runTime;
    PostRacer(racer, e.racerID, c.state ? rcUpdated : rcStartNumber);
  }
}

// Fills fBibMapRows with the race's rows that are not deleted, in RacerPtsID order. That order
// ties a position in fBibMap to a racer, both here and in MapBibs.
void TSkiRacerDB::ReadBibMapRows() {
  fBibMapRows.clear();
  TCachedStatement st(*fConn, QStringLiteral("SELECT RacerPtsID, RacerID, Bib FROM RaceData "
                                             "WHERE RaceID = ? AND Deleted = 0 ORDER BY RacerPtsID"));
  st->BindAll(fRaceID);
  while (st->Step()) fBibMapRows.push_back({st->ColumnInt64(0), st->ColumnInt(1), st->ColumnText(2)});
}

// Records one old-to-new bib pair for a later MapBibs; nothing is written to the file here.
void TSkiRacerDB::MapToNewBib(const QString& racerBib, const QString& newBib) {
  // A mapping that fails drops the whole map: the caller starts again.
  try {
    // The first call after a reset builds the empty map and the lookup from old bib to row
    // position.
    if (!fBibMap) {
      std::vector<QString> map(static_cast<size_t>(std::max(NumberOfRacers(), 0)));
      ReadBibMapRows();
      // The map is as long as the smaller of NumberOfRacers and the rows read, so position i in
      // fBibMap and fBibMapRows names the same row.
      if (map.size() > fBibMapRows.size()) map.resize(fBibMapRows.size());
      fBibMapIndex.clear();
      fBibMapIndex.reserve(static_cast<qsizetype>(map.size()));
      for (size_t i = 0; i < map.size(); ++i) {
        // Keys are trimmed and case-folded. When two rows' bibs differ only in case or surrounding
        // spaces, only the first row's position is kept.
        const QString key = fBibMapRows[i].bib.trimmed().toCaseFolded();
        if (!fBibMapIndex.contains(key)) fBibMapIndex.insert(key, i);
      }
      fBibMap = std::move(map);
    }
    const auto it = fBibMapIndex.constFind(racerBib.trimmed().toCaseFolded());
    if (it == fBibMapIndex.constEnd()) throw ESkiRaceDB(TMsg::DbBibNotFound, {racerBib, fFileName});
    QString& mapped = (*fBibMap)[*it];
    // An old bib given a second time throws DbBibMapDuplicateOld. The new bib is stored trimmed.
    if (!mapped.isEmpty()) throw ESkiRaceDB(TMsg::DbBibMapDuplicateOld, {racerBib, fFileName});
    mapped = newBib.trimmed();
  } catch (...) {
    // All three members are cleared together so the next MapToNewBib builds the map from the file
    // again.
    fBibMap.reset();
    fBibMapRows.clear();
    fBibMapIndex.clear();
    throw;
  }
}

// Writes the bibs collected by MapToNewBib in one write scope; it does nothing when none were
// collected.
void TSkiRacerDB::MapBibs() {
  if (!fBibMap) return;
  // The pending map is taken and cleared before any check, so after a failure every bib must be
  // mapped again.
  const std::vector<QString> map = std::move(*fBibMap);
  const std::vector<TBibMapRow> before = std::move(fBibMapRows);
  fBibMap.reset();
  fBibMapRows.clear();
  fBibMapIndex.clear();

  const bool listWasCurrent = ListIsCurrent();
  std::vector<TBibMapRow> rows;
  {
    TWriteScope scope(*this);
    // Rows are read again inside the write scope and matched to the map by position, both in
    // RacerPtsID order.
    ReadBibMapRows();
    rows = std::move(fBibMapRows);
    fBibMapRows.clear();
    // Every racer of the race gets a new bib, and no two the same one (checked in the order of
    // the rows: the first racer without one, or the first one taken twice, is named). So every
    // bib can be written in place, even one another racer had before.
    QSet<QString> taken;
    taken.reserve(static_cast<qsizetype>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
      // A row past the end of the map, or one with no new bib, throws DbBibMapUnmapped. The old
      // bib is looked up by RacerPtsID in the earlier read and stays empty when that row was not
      // in it.
      if (i >= map.size() || map[i].isEmpty()) {
        QString oldBib;
        for (const TBibMapRow& b : before) {
          if (b.racerPtsID == rows[i].racerPtsID) oldBib = b.bib;
        }
        throw ESkiRaceDB(TMsg::DbBibMapUnmapped, {oldBib});
      }
      const QString key = NormalizedBib(map[i]);
      // Two racers whose new bibs NormalizedBib makes equal throw DbBibMapDuplicateNew, naming the
      // later one.
      if (taken.contains(key)) throw ESkiRaceDB(TMsg::DbBibMapDuplicateNew, {map[i]});
      taken.insert(key);
    }
    TCachedStatement set(*fConn, QStringLiteral("UPDATE RaceData SET Bib = ? WHERE RacerPtsID = ?"));
    for (size_t i = 0; i < rows.size(); ++i) {
      // Rows whose bib is unchanged after normalization are not written.
      if (NormalizedBib(map[i]) == NormalizedBib(rows[i].bib)) continue;
      BindValue(*set, 1, BibValue(map[i]));
      set->Bind(2, static_cast<long long>(rows[i].racerPtsID));
      set->Execute();
      set->Reset();
    }
    scope.Commit();
  }
  // The racer list takes the new bibs (it is read again when it was not current).
  fRacerCnt = -1;
  if (listWasCurrent) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const int e = EntryIndexOfRacerID(rows[i].racerID);
      if (e >= 0) fRacerView[static_cast<size_t>(e)].racer.SetBib(NormalizedBib(map[i]));
    }
    // Reindexing after the in-place changes lets lookups by bib find the new bibs.
    IndexRacerList();
  }
  NoteChange(listWasCurrent);
  // Every row is posted as rcUpdated, including those whose bib stayed the same, each read again
  // through GetRacerID.
  for (const TBibMapRow& row : rows) {
    const TSkiRacerRecord racer = GetRacerID(row.racerID);
    PostRacer(racer, row.racerID, rcUpdated);
  }
}

// Adds a race holding a copy of the current race info and, as chosen, its forerunners and racers,
// and returns the new race's ID. The source race is current again when it returns.
int TSkiRacerDB::CopyRace(bool copyRacers, bool copyForerunners, bool copyDeleted, bool copyTimes) {
  TFISRaceInfoRecord info = fInfo;
  const int sourceID = fRaceID;
  const int newID = AddRace();
  // Whatever fails, the source race becomes current again; the new race keeps what was
  // written to it.
  const auto backToSource = [&] {
    if (InTransaction()) RollbackRaceInfo();
    if (fRaceID != sourceID) SetRaceID(sourceID);
  };
  try {
    // Without times, the new race starts at rsLoadRun1 with gate and turn counts of -1, no weather
    // or snow text and no temperatures.
    if (!copyTimes) {
      info.friRaceInfo.riRaceState = rsLoadRun1;
      for (TRaceRunDataRecord& run : info.friRunData) {
        run.rrdGates = -1;
        run.rrdTurns = -1;
      }
      info.SetWeather(QString());
      info.SetSnow(QString());
      info.friTempStart = kNoTemperature;
      info.friTempFinish = kNoTemperature;
    }
    SetRaceInfo(newID, info);

    if (copyForerunners) {
      std::array<TForerunnerArray, kRunCount> entries{};
      std::array<std::array<TRunTime, kForerunnerCount>, kRunCount> times;
      const TRaceState state = RaceState();
      for (int run = 0; run < kRunCount; ++run) {
        // The temporary race state selects which run ReadRunForerunners reads.
        SetTempRaceState(run == 0 ? rsLoadRun1 : rsLoadRun2);
        ReadRunForerunners(entries[static_cast<size_t>(run)]);
        for (size_t i = 0; i < kForerunnerCount; ++i) {
          // GetForerunnerEntry points srRunTime at fForerunnerTimes, which reading the next run
          // resets. So each time is copied into times and the entry repointed before that read.
          // These times are copied whether copyTimes is set or not.
          times[static_cast<size_t>(run)][i].Copy(*entries[static_cast<size_t>(run)][i].srRunTime);
          entries[static_cast<size_t>(run)][i].srRunTime = &times[static_cast<size_t>(run)][i];
        }
      }
      // The state is restored before the race switches, so the source keeps its own.
      SetTempRaceState(state);
      SetRaceID(newID);
      for (int run = 0; run < kRunCount; ++run) {
        SetTempRaceState(run == 0 ? rsLoadRun1 : rsLoadRun2);
        SaveRunForerunners(entries[static_cast<size_t>(run)]);
      }
      backToSource();
    }

    if (copyRacers) {
      const int count = NumberOfRacers();
      std::vector<TSkiRacerRecord> racers;
      // times is sized once. racers hold pointers into it, so it must not grow after this.
      std::vector<TRunTime> times(static_cast<size_t>(std::max(count, 0)));
      racers.reserve(times.size());
      for (int i = 1; i <= count; ++i) {
        TSkiRacerRecord r = GetRaceEntry(i);
        TRunTime& t = times[static_cast<size_t>(i - 1)];
        // Without copyTimes, or when the entry has no run time, every run starts as DNS with no
        // times.
        if (copyTimes && r.srRunTime) {
          t.Copy(*r.srRunTime);
        } else {
          for (int run = 1; run <= kRunCount; ++run) t.Init(run, TRacerState::DNS, NoTime, NoTime, NoTime);
        }
        r.srRunTime = &t;
        racers.push_back(r);
      }
      // All entries are read from the source before switching, since GetRaceEntry reads the
      // current race.
      SetRaceID(newID);
      StartTransaction();
      for (TSkiRacerRecord& r : racers) {
        if (r.srIsDeleted && !copyDeleted) continue;
        // Snow seeds go with the times: without copyTimes every copied racer starts with none.
        if (!copyTimes) r.srSnowSeed = false;
        SetSkiRacerEvent(r.GetBib(), r, rcAdded);
      }
      CommitRacerLoad();
      SetRaceID(sourceID);
    }
  } catch (...) {
    try {
      // A failure in the cleanup is dropped so that the original exception is rethrown.
      backToSource();
    } catch (const std::exception&) {
      // The error that brought us here is the one that matters.
    }
    throw;
  }
  return newID;
}
