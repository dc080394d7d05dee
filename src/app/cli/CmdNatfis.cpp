#include "app/cli/CmdNatfis.h"

#include <QFileInfo>

#include "app/cli/CliEvent.h"
#include "app/cli/ConsolePrompt.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "eventdata/SkiRacerDB.h"
#include "scoring/xmlfiles/NatFISImport.h"
#include "scoring/xmlfiles/XMLSkiFile.h"

namespace {

// The event file in the current format with the race, made the object's current race.
void UseRace(TSkiRacerDB& db, const QString& path, int raceID) {
  db.SetRaceID(CheckedRace(db, path, raceID, TMsg::NatfisOldFormat));
}

}  // namespace

int CmdNatfis(TCliContext& ctx) {
  if (ctx.args.isEmpty()) throw ECliUsage{QStringLiteral("import or export?")};
  const QString verb = ctx.args.takeFirst();
  const bool import = verb == QLatin1String("import");
  if (!import && verb != QLatin1String("export")) throw ECliUsage{QStringLiteral("unknown action: ") + verb};
  const bool yes = import && TakeFlag(ctx.args, QStringLiteral("--yes"));
  const std::optional<int> race = TakeRaceOption(ctx.args);
  if (!race) throw ECliUsage{QStringLiteral("--race ID is needed")};
  const int raceID = *race;
  for (const QString& a : ctx.args) {
    if (a.startsWith(QLatin1String("--"))) throw ECliUsage{QStringLiteral("unknown option: ") + a};
  }
  if (ctx.args.size() != 2) throw ECliUsage{QStringLiteral("FILE and the NatFIS file are needed")};
  const QString path = ctx.args.at(0);
  // The race's link is a full path; so is the file written.
  const QString natfis = QFileInfo(ctx.args.at(1)).absoluteFilePath();

  TConsolePrompt prompt(ctx.out, ctx.err, ctx.in, yes);
  TScopedPrompt scope(prompt);
  if (!import) {
    // The event file is only read.
    TSkiRacerDB db(path, dmOpenReadWrite, TConnectionScope::Reader);
    UseRace(db, path, raceID);
    ExportRaceXML(natfis, db, false);
    return 0;
  }
  // Everything that can refuse the import is done on a reader first, so that a refusal
  // leaves the event file untouched.
  TNatFISRead read;
  {
    TSkiRacerDB reader(path, dmOpenReadWrite, TConnectionScope::Reader);
    UseRace(reader, path, raceID);
    read = ReadNatFISImport(reader.FISRaceInfo(), natfis);
  }
  if (!read.confirmed) {
    ctx.err << "gatelog-cli natfis: " << FormatMsg(TMsg::NatfisImportCancelled, {path}) << "\n";
    return 1;
  }
  TSkiRacerDB db(path, dmOpenReadWrite);
  const TKeepCurrentRace back(db);
  UseRace(db, path, raceID);
  StoreNatFISImport(db, read);
  return 0;
}
