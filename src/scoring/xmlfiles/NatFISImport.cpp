/*
 * Imports a NatFIS race in two steps. ReadNatFISImport validates the race and the file name, asks
 * for confirmation and parses the race's gender from the file. StoreNatFISImport then writes
 * everything inside one transaction, after ImportedRaceInfo has replaced the out-of-range values
 * of the file's race information. While storing, TQuietEvent detaches the database's file-event
 * sink so nothing is announced from inside the transaction; a single race information event is
 * posted after the commit.
 */
#include "scoring/xmlfiles/NatFISImport.h"

#include <QFileInfo>

#include "common/Assert.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "eventdata/FileEvent.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/Config.h"
#include "scoring/xmlfiles/XMLConventions.h"
#include "scoring/xmlfiles/XMLSkiFile.h"

namespace {

// Announcements are held back while the import's transaction may still be taken back.
class TQuietEvent {
 public:
  // Saves the installed sink and installs none; the destructor puts it back on every exit from the
  // scope, exceptions included. Copying is deleted so it is restored once.
  explicit TQuietEvent(TSkiRacerDB& db) : fDb(db), fEvents(db.GetFileEvent()) { db.SetFileEvent(nullptr); }
  ~TQuietEvent() { fDb.SetFileEvent(fEvents); }
  TQuietEvent(const TQuietEvent&) = delete;
  TQuietEvent& operator=(const TQuietEvent&) = delete;
  IFileEvent* Events() const { return fEvents; }

 private:
  TSkiRacerDB& fDb;
  IFileEvent* fEvents;
};

}  // namespace

TFISRaceInfoRecord ImportedRaceInfo(const TFISRaceInfoRecord& read, const TFISRaceInfoRecord& current,
                                    const QString& fileName) {
  TFISRaceInfoRecord info = read;
  TSkiRaceInfoRecord& ri = info.friRaceInfo;
  info.SetSSLink(fileName);
  info.friAutoUSSAExport = current.friAutoUSSAExport;
  ri.riRaceState = current.friRaceInfo.riRaceState;
  // The second-run order follows the file's scored flag, not the current race's.
  ri.riRunOrder = ri.riScored ? roBibbo : roReverseByClass;
  const bool national = ri.IsUSSARace();
  if (info.friZValue < Currency::FromRaw(-999'900) || info.friZValue > Currency::FromRaw(999'900)) {
    info.friZValue = Currency();
  }
  if (info.friCatAdder < 0 || info.friCatAdder > 20) info.friCatAdder = 0;
  if (info.friFValue < 1 || info.friFValue > 10000) info.friFValue = RaceTypeFValue(ri.riRaceType);
  // The table maximum is a raw Currency; dividing by kScale drops the fraction before it is
  // narrowed to SeedPtRange.
  if (info.friMaxSeedPts > kSeedPtRange.High) {
    info.friMaxSeedPts = static_cast<SeedPtRange>(MaxSeedPoints(national, GetPointsType(ri.riRaceType)).Raw() /
                                                  Currency::kScale);
  }
  return info;
}

namespace {

// What the race must be for an import.
void CheckImportRace(const TSkiRaceInfoRecord& race) {
  CheckNatFISRace(race);
  // Only a race still before run 1 may be replaced.
  if (race.riRaceState != rsLoadRun1) throw EXMLSkiFile(TMsg::XmlImportAfterRun1);
}

}  // namespace

TNatFISRead ReadNatFISImport(const TFISRaceInfoRecord& current, const QString& fileName) {
  const TSkiRaceInfoRecord& race = current.friRaceInfo;
  CheckImportRace(race);
  // A blank name is reported as a missing file, before the absolute-path check.
  if (fileName.trimmed().isEmpty()) throw EXMLSkiFile(TMsg::XmlImportFileMissing, {fileName});
  if (!QFileInfo(fileName).isAbsolute()) throw EXMLSkiFile(TMsg::XmlLinkNotAbsolute, {fileName});
  if (!QFileInfo(fileName).isFile()) throw EXMLSkiFile(TMsg::XmlImportFileMissing, {fileName});

  TNatFISRead read;
  read.fileName = fileName;
  const TGender gender = race.riRaceGender;
  const QString question = FormatMsg(TMsg::XmlImportWarning, {GenderName(gender), fileName});
  // Any answer but Yes returns the read with confirmed false and nothing loaded.
  if (Prompt().Ask(TMsgType::Warning, question, TButtons::YesNo) != TAnswer::Yes) return read;
  // file is built over *doc; TNatFISRead declares doc before file, so file is destroyed first.
  read.doc = std::make_unique<pugi::xml_document>();
  read.file = std::make_unique<TXMLSkiFile>(*read.doc);
  read.file->LoadXMLFile(fileName, gender);
  if (!read.file->GenderFound()) {
    throw EXMLSkiFile(TMsg::XmlImportNoGender, {fileName, QString::fromLatin1(GenderElementName(gender))});
  }
  read.confirmed = true;
  return read;
}

TNatFISImport StoreNatFISImport(TSkiRacerDB& event, const TNatFISRead& read) {
  GL_ASSERT(read.confirmed && read.file && !event.InTransaction());
  const TXMLSkiFile& file = *read.file;
  const TFISRaceInfoRecord before = event.FISRaceInfo();
  // The race is checked again as it stands now, and it must have the gender the file was read for.
  CheckImportRace(before.friRaceInfo);
  GL_ASSERT(before.friRaceInfo.riRaceGender == file.RaceInfo().friRaceInfo.riRaceGender);

  TNatFISImport result;
  const TFISRaceInfoRecord info = ImportedRaceInfo(file.RaceInfo(), before, read.fileName);
  result.Race.fwfFISRaceInfo = info;
  for (int i = 0; i < kForerunnerCount; ++i) {
    result.Race.fwfForerunners1[static_cast<size_t>(i)] = file.GetForerunner(i, 1);
    result.Race.fwfForerunners2[static_cast<size_t>(i)] = file.GetForerunner(i, 2);
  }

  // Kept so the race information can be read again after a rollback.
  const int raceID = event.RaceID();
  {
    TQuietEvent quiet(event);
    event.StartTransaction();
    try {
      event.DeleteRacers();
      event.SetRaceInfo(0, info);
      // Each run's forerunners are saved with the race state set to that run's load state; the
      // imported state is set last.
      event.SetTempRaceState(rsLoadRun1);
      event.SaveRunForerunners(result.Race.fwfForerunners1);
      event.SetTempRaceState(rsLoadRun2);
      event.SaveRunForerunners(result.Race.fwfForerunners2);
      event.SetTempRaceState(info.friRaceInfo.riRaceState);
      int startNumber = 0;
      for (int i = 0; i < file.Count(); ++i) {
        TSkiRacerRecord racer = file.GetRacerEntry(i);
        // Hidden racers get 0 and the others count up in file order: hidden, A, B, hidden, C gives
        // 0, 1, 2, 0, 3.
        racer.srStartNumber = racer.srIsHidden ? 0 : static_cast<SkierRange>(++startNumber);
        racer.srStartNums = {0, 0};
        racer.srIsDeleted = false;
        event.AddSkiRacer(racer, true);
      }
      // Every racer of the file is an entry of the race now.
      if (event.NumberOfRacers() != file.Count()) {
        throw ESkiRaceDB(TMsg::RacerListCountMismatch, {file.Count(), event.NumberOfRacers()});
      }
      event.CommitRacerLoad();
    } catch (...) {
      // Any failure undoes the transaction, reloads the race information of the saved race ID and
      // rethrows the original exception.
      event.RollbackRaceInfo();
      event.GetRaceInfo(raceID);
      throw;
    }
    TFileEventRecord announced;
    announced.Kind = fekRaceInfo;
    announced.RaceInfo = info.friRaceInfo;
    announced.FValue = info.friFValue;
    // Posted only after the commit and only when a sink was installed; quiet restores the sink as
    // the block closes.
    if (quiet.Events()) quiet.Events()->PostEvent(announced);
  }
  result.Imported = true;
  result.Racers = file.Count();
  result.Hidden = file.HiddenCount();
  Prompt().Show(file.ImportMessageType(), file.ImportMessage());
  return result;
}

TNatFISImport ImportNatFISRace(TSkiRacerDB& event, const QString& fileName) {
  GL_ASSERT(!event.InTransaction());
  const TNatFISRead read = ReadNatFISImport(event.FISRaceInfo(), fileName);
  // An unconfirmed read gives a default result with Imported false.
  if (!read.confirmed) return {};
  return StoreNatFISImport(event, read);
}

TNatFISImport ImportNatFISRace(TSkiRacerStream& event, const QString& fileName) {
  try {
    TNatFISImport result = ImportNatFISRace(event.SkiRacerDB(), fileName);
    // The handle reads its race information again both after success and before a failure is
    // rethrown, so either way it matches the database.
    event.ReadRaceInfo();
    return result;
  } catch (...) {
    event.ReadRaceInfo();
    throw;
  }
}
