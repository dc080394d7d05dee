// The event database: renumbering the bibs of a race, copying a race, copying a whole file.
#include "common/Format.h"
#include "eventdata/SkiRacerDBInternal.h"

void TSkiRacerDB::ReadBibMapRows() {
  fBibMapRows.clear();
  TCachedStatement st(*fConn, QStringLiteral("SELECT RacerPtsID, RacerID, Bib FROM RaceData "
                                             "WHERE RaceID = ? AND Deleted = 0 ORDER BY RacerPtsID"));
  st->BindAll(fRaceID);
  while (st->Step()) fBibMapRows.push_back({st->ColumnInt64(0), st->ColumnInt(1), st->ColumnText(2)});
}

void TSkiRacerDB::MapToNewBib(const QString& racerBib, const QString& newBib) {
  if (!fBibMap) {
    try {
      std::vector<QString> map(static_cast<size_t>(std::max(NumberOfRacers(), 0)));
      ReadBibMapRows();
      if (map.size() > fBibMapRows.size()) map.resize(fBibMapRows.size());
      fBibMap = std::move(map);
    } catch (...) {
      fBibMap.reset();
      fBibMapRows.clear();
      throw;
    }
  }
  const QString key = racerBib.trimmed();
  size_t at = fBibMap->size();
  for (size_t i = 0; i < fBibMap->size() && at == fBibMap->size(); ++i) {
    if (fBibMapRows[i].bib.trimmed().compare(key, Qt::CaseInsensitive) == 0) at = i;
  }
  if (at == fBibMap->size()) throw ESkiRaceDB(TMsg::DbBibNotFound, {racerBib, fFileName});
  if (!(*fBibMap)[at].isEmpty()) throw ESkiRaceDB(TMsg::DbBibMapDuplicateOld, {racerBib, fFileName});
  (*fBibMap)[at] = newBib.trimmed();
}

void TSkiRacerDB::MapBibs() {
  if (!fBibMap) return;
  const std::vector<QString> map = std::move(*fBibMap);
  const std::vector<TBibMapRow> before = std::move(fBibMapRows);
  fBibMap.reset();
  fBibMapRows.clear();

  std::vector<int> renumbered;
  {
    TWriteScope scope(*this);
    ExecCached(*fConn, QStringLiteral("UPDATE RaceData SET Bib = NULL WHERE RaceID = ? AND Deleted = 0"), fRaceID);
    ReadBibMapRows();
    const std::vector<TBibMapRow> rows = std::move(fBibMapRows);
    fBibMapRows.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
      // A racer left without a new bib would end up with none: refused.
      if (i >= map.size() || map[i].isEmpty()) {
        QString oldBib;
        for (const TBibMapRow& b : before) {
          if (b.racerPtsID == rows[i].racerPtsID) oldBib = b.bib;
        }
        throw ESkiRaceDB(TMsg::DbBibMapUnmapped, {oldBib});
      }
      const TDbValue bib = BibValue(map[i]);
      TCachedStatement dup(*fConn, QStringLiteral("SELECT Bib FROM RaceData WHERE RaceID = ? AND RacerID <> ? AND "
                                                  "Bib IS NOT NULL AND Bib = ? AND Deleted = 0"));
      dup->BindAll(fRaceID, rows[i].racerID);
      BindValue(*dup, 3, bib);
      if (dup->Step()) throw ESkiRaceDB(TMsg::DbBibMapDuplicateNew, {map[i]});
      TCachedStatement set(*fConn, QStringLiteral("UPDATE RaceData SET Bib = ? WHERE RacerPtsID = ?"));
      BindValue(*set, 1, bib);
      set->Bind(2, static_cast<long long>(rows[i].racerPtsID));
      set->Execute();
      renumbered.push_back(rows[i].racerID);
    }
    fRacerCnt = -1;
    NoteChange(false);
    scope.Commit();
  }
  for (const int racerID : renumbered) {
    const TSkiRacerRecord racer = GetRacerID(racerID);
    PostRacer(racer, racerID, rcUpdated);
  }
}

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
        SetTempRaceState(run == 0 ? rsLoadRun1 : rsLoadRun2);
        ReadRunForerunners(entries[static_cast<size_t>(run)]);
        for (size_t i = 0; i < kForerunnerCount; ++i) {
          times[static_cast<size_t>(run)][i].Copy(*entries[static_cast<size_t>(run)][i].srRunTime);
          entries[static_cast<size_t>(run)][i].srRunTime = &times[static_cast<size_t>(run)][i];
        }
      }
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
      std::vector<TRunTime> times(static_cast<size_t>(std::max(count, 0)));
      racers.reserve(times.size());
      for (int i = 1; i <= count; ++i) {
        TSkiRacerRecord r = GetRaceEntry(i);
        TRunTime& t = times[static_cast<size_t>(i - 1)];
        if (copyTimes && r.srRunTime) {
          t.Copy(*r.srRunTime);
        } else {
          for (int run = 1; run <= kRunCount; ++run) t.Init(run, TRacerState::DNS, NoTime, NoTime, NoTime);
        }
        r.srRunTime = &t;
        racers.push_back(r);
      }
      SetRaceID(newID);
      StartTransaction();
      for (TSkiRacerRecord& r : racers) {
        if (r.srIsDeleted && !copyDeleted) continue;
        if (!copyTimes) r.srSnowSeed = false;
        SetSkiRacerEvent(r.GetBib(), r, rcAdded);
      }
      CommitRacerLoad();
      SetRaceID(sourceID);
    }
  } catch (...) {
    try {
      backToSource();
    } catch (const std::exception&) {
      // The error that brought us here is the one that matters.
    }
    throw;
  }
  return newID;
}
