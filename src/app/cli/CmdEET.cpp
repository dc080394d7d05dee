/*
 * Parses the eet options, checks that race, run and bib are given, and builds a TEETRequest before
 * the event file is opened, so usage errors come before any file access. The file is then opened
 * on a reader connection, and MakeEETSheet fills in the sheet for the checked race.
 * ComputeEETFigures derives the figures from that sheet. Output is either one JSON object, or the
 * table, total, replacement and net time blocks, each followed by a blank line. With --pdf the
 * printed worksheet is saved as well, after the text output.
 */
#include "app/cli/CmdEET.h"

#include "app/cli/CliEvent.h"
#include "app/cli/CliPdf.h"
#include "app/settings/IniPersistenceServer.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "eventdata/TimeClass.h"
#include "scoring/ScoredRaceOutput.h"
#include "scoring/eet/EETFillIn.h"
#include "scoring/eet/EETReport.h"
#include "timing/protocols/Timers.h"

namespace {

// No --missing means the finish. Otherwise the text is compared case-insensitively with each
// side's EETMissingName, so an upper-case spelling of the start's name gives Start. Any other text
// is a usage error.
TEETMissing MissingOption(const std::optional<QString>& option) {
  if (!option) return TEETMissing::Finish;
  for (TEETMissing m : {TEETMissing::Start, TEETMissing::Finish}) {
    if (option->compare(EETMissingName(m), Qt::CaseInsensitive) == 0) return m;
  }
  throw ECliUsage{FormatMsg(TMsg::EETCliBadMissing, {*option})};
}

// The precision of the timers configured in the settings file (the user's own without one; no
// file at all gives the defaults): a private copy is read, the file is never written.
int ConfiguredPrecision(const std::optional<QString>& settingsFile) {
  // The settings object is not used by name. It stays alive while ConfiguredTimersMicroDigits runs
  // and is released on return.
  TPrivateSettings settings(SettingsFileToRead(settingsFile));
  return ConfiguredTimersMicroDigits();
}

// Builds the JSON by hand as one object ending in a newline, with keys in a fixed order. It holds
// kEETSamples sample objects numbered from 1, and each pairs the sheet's bib and system A and B
// texts with the figure's difference at the same index.
QString SheetJson(int raceID, const TEETSheet& sheet, const TEETFigures& figures) {
  QString out;
  // ", "key": " before every value but the first of an object.
  const auto key = [&out](const char* name) {
    // No comma is written when out ends in '{', which is true right after the top object or a
    // sample opens. The first key of each object therefore goes without a separator.
    if (!out.endsWith(u'{')) out += QLatin1String(", ");
    out += u'"';
    out += QLatin1String(name);
    out += QLatin1String("\": ");
  };
  const auto text = [&](const char* name, const QString& value) {
    key(name);
    AppendJsonString(out, value);
  };
  const auto number = [&](const char* name, int value) {
    key(name);
    out += QString::number(value);
  };
  out += u'{';
  number("race_id", raceID);
  number("run", sheet.header.run);
  text("bib", sheet.missedBib);
  text("missing", EETMissingName(sheet.header.missing));
  number("precision", sheet.precision);
  key("samples");
  out += u'[';
  for (int i = 0; i < kEETSamples; ++i) {
    const TEETRow& row = sheet.samples[i];
    // Samples are separated here rather than by key, because out ends in '}' after each sample.
    out += i == 0 ? QStringLiteral("{") : QStringLiteral(", {");
    number("sample", i + 1);
    text("bib", row.bib);
    text("system_a", row.systemA);
    text("system_b", row.systemB);
    text("difference", figures.differences[i]);
    out += u'}';
  }
  out += u']';
  text("total", figures.total);
  key("complete");
  // complete is written as a JSON boolean, not as a string.
  out += figures.complete ? QLatin1String("true") : QLatin1String("false");
  text("correction", figures.correction);
  text("missing_tod", sheet.missedSystemB);
  text("replacement", figures.replacement);
  // An existing time of zero or less becomes an empty string instead of being formatted at the
  // sheet's precision.
  text("existing", sheet.existing > 0 ? EETTimeText(sheet.existing, sheet.precision) : QString());
  text("net_time", figures.netTime);
  out += QLatin1String("}\n");
  return out;
}

}  // namespace

int CmdEET(TCliContext& ctx) {
  QStringList& args = ctx.args;
  const bool json = TakeFlag(args, QStringLiteral("--json"));
  const std::optional<QString> pdf = TakeOption(args, QStringLiteral("--pdf"));
  const std::optional<int> raceID = TakeRaceOption(args);
  // The default of 0 lies outside the accepted range 1..kRunCount, so a run of 0 after parsing
  // means --run was not given.
  const int run = TakeIntOption(args, QStringLiteral("--run"), 0, 1, kRunCount);
  const std::optional<QString> bib = TakeOption(args, QStringLiteral("--bib"));
  const TEETMissing missing = MissingOption(TakeOption(args, QStringLiteral("--missing")));
  const std::optional<QString> tod = TakeOption(args, QStringLiteral("--tod"));
  // -1 marks an absent --precision. Given values must lie in 0..kEETMaxPrecision.
  const int precisionOption = TakeIntOption(args, QStringLiteral("--precision"), -1, 0, kEETMaxPrecision);
  const std::optional<QString> settings = TakeOption(args, QStringLiteral("--settings"));
  const QString path = TakeFile(args);
  if (!raceID) throw ECliUsage{FormatMsg(TMsg::EETCliNeedsOption, {QStringLiteral("--race")})};
  if (run == 0) throw ECliUsage{FormatMsg(TMsg::EETCliNeedsOption, {QStringLiteral("--run")})};
  // A bib of only spaces counts as missing. The request carries the trimmed bib.
  if (!bib || bib->trimmed().isEmpty())
    throw ECliUsage{FormatMsg(TMsg::EETCliNeedsOption, {QStringLiteral("--bib")})};
  if (tod && !IsValidRunTime(*tod)) throw ECliUsage{FormatMsg(TMsg::EETCliBadTod, {*tod})};
  // Drawing support is checked before the file is opened, so a PDF request that cannot be met
  // fails early.
  if (pdf && !CliCanDraw()) throw EGatelogError(TMsg::EETCliNoPdf);

  TEETRequest request;
  request.bib = bib->trimmed();
  request.run = run;
  request.missing = missing;
  request.missingToD = tod;
  request.precision = precisionOption >= 0 ? precisionOption : ConfiguredPrecision(settings);

  // Read without a write: an older file is refused untouched and the file's current race
  // stays what it was (the race is made current on this reader's connection only).
  TSkiRacerDB db(path, dmOpenReadWrite, TConnectionScope::Reader);
  const int id = CheckedRace(db, path, raceID, TMsg::CliOldFormat);
  // SetRaceID is called only when the checked race differs from the reader's current race.
  if (id != db.RaceID()) db.SetRaceID(id);
  // A bib that is not among the race's live racers only warns on the error stream. The sheet is
  // still made and printed.
  if (!db.FindLiveRacer(request.bib))
    ctx.err << "gatelog-cli eet: " << FormatMsg(TMsg::EETBibNotInRace, {request.bib}) << "\n";
  const TEETSheet sheet = MakeEETSheet(db, request).sheet;
  const TEETFigures figures = ComputeEETFigures(sheet);

  if (json) {
    ctx.out << SheetJson(id, sheet, figures);
  } else {
    const auto print = [&ctx](const QStringList& lines) {
      for (const QString& line : lines) ctx.out << line << "\n";
      ctx.out << "\n";
    };
    print(EETSampleTableLines(sheet, figures));
    print(EETTotalLines(figures));
    print(EETReplacementLines(sheet, figures));
    ctx.out << EETNetTimeLine(figures) << "\n";
  }
  if (pdf) {
    TPrinterSingleton out;
    PrintEETWorksheet(out, sheet);
    SaveCliPdf(*pdf, out.Pages(), out.Geometry(), MsgText(TMsg::EETWorksheetCaption));
  }
  return 0;
}
