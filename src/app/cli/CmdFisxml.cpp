#include "app/cli/CmdFisxml.h"

#include <QDir>
#include <QFileInfo>

#include "app/cli/CliEvent.h"
#include "app/cli/ConsolePrompt.h"
#include "app/logic/EventFileNames.h"
#include "common/Exception.h"
#include "common/Messages.h"
#include "eventdata/SkiRacerDB.h"
#include "scoring/xmlfiles/XMLSkiFile.h"

namespace {

QString PenaltyText(const QString& text) {
  return text.isEmpty() ? QStringLiteral("(none)") : text;
}

}  // namespace

int CmdFisxml(TCliContext& ctx) {
  const std::optional<QString> outOption = TakeOption(ctx.args, QStringLiteral("--out"));
  const std::optional<int> race = TakeRaceOption(ctx.args);
  if (!race) throw ECliUsage{QStringLiteral("--race ID is needed")};
  const QString path = TakeFile(ctx.args);

  // The event file is only read; its current race stays what it was.
  TSkiRacerDB db(path, dmOpenReadWrite, TConnectionScope::Reader);
  db.SetRaceID(CheckedRace(db, path, *race, TMsg::FisxmlOldFormat));
  const TSkiRaceInfoRecord info = db.FISRaceInfo().friRaceInfo;
  TRaceDigitsScope digits(info.riRaceType);

  // Without --out the file goes beside the event under the name the window proposes. A race
  // without the codes of that name is refused by the export's own check.
  const QString name = ProposedResultsName(info);
  const QString out = outOption ? QFileInfo(*outOption).absoluteFilePath()
                                : QFileInfo(path).absoluteDir().filePath(name + QStringLiteral(".xml"));
  if (outOption || !name.isEmpty()) {
    const QString refusal = ResultsFileRefusal(out, path);
    if (!refusal.isEmpty()) throw EGatelogError(refusal);
  }

  TConsolePrompt prompt(ctx.out, ctx.err, ctx.in, false);
  TScopedPrompt scope(prompt);
  const TResultsSummary written = ExportResultsXML(out, db);
  if (!written.written) return 1;
  ctx.out << "file: " << out << "\n"
          << "ranked: " << written.ranked << "  not ranked: " << written.notRanked << "\n"
          << "Appliedpenalty " << PenaltyText(written.appliedPenalty) << "  Calculatedpenalty "
          << PenaltyText(written.calculatedPenalty) << "  NAT_appliedpenalty " << PenaltyText(written.natAppliedPenalty)
          << "  NAT_calculatedpenalty " << PenaltyText(written.natCalculatedPenalty) << "\n";
  return 0;
}
