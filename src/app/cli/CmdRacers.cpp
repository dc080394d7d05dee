/*
 * racers reads the event file as a reader and loads the racer grid for the run of the race's
 * state. It can reorder the grid by one sort key, then prints headers and rows tab-separated.
 * marklosers opens the file for writing and checks that losers may be marked. It asks for a typed
 * YES unless --dry-run or --yes is given, then plans the marks and writes them unless it is a dry
 * run. The plan is printed once the file is closed. Both commands send prompts to stderr with no
 * input stream.
 */
#include "app/cli/CmdRacers.h"

#include <memory>

#include "app/cli/CliEvent.h"
#include "app/cli/ConsolePrompt.h"
#include "app/logic/MarkLosers.h"
#include "app/logic/RacerGridRows.h"
#include "app/logic/RacerSort.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/RacerRows.h"
#include "scoring/startorder/BibboOrder.h"
#include "scoring/startorder/ClassOrder.h"
#include "scoring/startorder/RandomOrder.h"

namespace {

// An empty key keeps the grid's own order.
struct TSortChoice {
  std::optional<TRacerSortKey> key;
  bool descending = false;
  std::optional<int> seed;
};

TSortChoice TakeSortChoice(QStringList& args) {
  TSortChoice c;
  c.descending = TakeFlag(args, QStringLiteral("--descending"));
  const std::optional<QString> name = TakeOption(args, QStringLiteral("--sort"));
  // --seed is taken only when present, so without it the seed stays empty and Random uses the
  // program's random source.
  if (args.contains(QStringLiteral("--seed")))
    c.seed = TakeIntOption(args, QStringLiteral("--seed"), 0, 0, INT32_MAX);
  if (name) {
    c.key = RacerSortKeyOfName(*name);
    if (!c.key)
      throw ECliUsage{FormatMsg(TMsg::CliUnknownSortKey, {*name, RacerSortKeyNames().join(QStringLiteral(", "))})};
  }
  // --descending needs a key that has a direction; ClassGender, Bibbo and Random have none. For
  // example, "--sort random --descending" is a usage error.
  if (c.descending && !c.key) throw ECliUsage{MsgText(TMsg::CliDescendingNeedsSort)};
  if (c.descending && (*c.key == TRacerSortKey::ClassGender || *c.key == TRacerSortKey::Bibbo ||
                       *c.key == TRacerSortKey::Random))
    throw ECliUsage{FormatMsg(TMsg::CliNoDirection, {*name})};
  // Comparing the optional key also rejects --seed when no --sort was given.
  if (c.seed && c.key != TRacerSortKey::Random) throw ECliUsage{MsgText(TMsg::CliSeedNeedsRandom)};
  return c;
}

// The confirmation of an operation that cannot be undone: YES typed on the terminal (any
// case), or --yes.
bool ConfirmTypedYes(TCliContext& ctx, const QString& question, bool yes) {
  // The question goes to stderr, so stdout carries only the command's result.
  ctx.err << question << "\n" << MsgText(TMsg::MwEnterYes) << " ";
  if (yes) {
    ctx.err << "YES (--yes)\n";
    ctx.err.flush();
    return true;
  }
  // Without an input stream nothing can be typed, so the operation is refused instead of waiting.
  if (!ctx.in) {
    ctx.err << "\n" << MsgText(TMsg::CliNoTerminalForYes) << "\n";
    return false;
  }
  ctx.err.flush();
  QString line;
  if (!ctx.in->readLineInto(&line)) return false;
  // Surrounding spaces are ignored: " yes " confirms, but "y" does not.
  return line.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

}  // namespace

int CmdRacers(TCliContext& ctx) {
  const TSortChoice sort = TakeSortChoice(ctx.args);
  const std::optional<int> raceID = TakeRaceOption(ctx.args);
  const QString path = TakeFile(ctx.args);

  TConsolePrompt prompt(ctx.err, ctx.err, nullptr, false);
  TScopedPrompt scope(prompt);
  TSkiRacerDB db(path, dmOpenReadWrite, TConnectionScope::Reader);
  const int id = CheckedRace(db, path, raceID, TMsg::CliOldFormat);
  const TFISRaceInfoRecord info = db.GetRaceInfo(id);
  const TRaceType type = info.friRaceInfo.riRaceType;
  const int runs = RaceTypeRuns(type);
  TRaceDigitsScope digits(type);
  TRacerRowTable grid = ReadRacerGrid(db, info, RaceStateRun(info.friRaceInfo.riRaceState));

  if (sort.key) {
    // Each sort returns a permutation of these row numbers, which Reorder then applies to the
    // grid.
    const std::vector<int> all = AllRows(grid.RowCount());
    std::vector<int> order;
    switch (*sort.key) {
      case TRacerSortKey::ClassGender:
        LoadUsersRaceOrder();
        order = ClassPriorityOrder(grid, all);
        break;
      case TRacerSortKey::Bibbo:
        // Ordered on the start numbers of run 1, listed with those of the run shown.
        order = BibboOrder(ReadRacerGrid(db, info, 1), info.friRaceInfo.riBibboSeed).order;
        break;
      case TRacerSortKey::Random: {
        std::unique_ptr<TRandomSource> seeded;
        // A seeded source is created only when --seed was given; otherwise the program's shared
        // random source is used.
        if (sort.seed) seeded = std::make_unique<TRandomSource>(static_cast<uint64_t>(*sort.seed));
        order = RandomOrder(all, seeded ? *seeded : ProgramRandomSource());
        break;
      }
      default: {
        const int col = RacerSortColumn(*sort.key, runs);
        // A key with no column for this race's number of runs (col < 0) is a usage error.
        if (col < 0) throw ECliUsage{FormatMsg(TMsg::CliNoSuchColumn, {RacerSortKeyName(*sort.key)})};
        order = RacerColumnOrder(grid, all, col, sort.descending);
        break;
      }
    }
    grid.Reorder(order);
  }

  // Jump races get their own set of headers.
  ctx.out << RacerGridHeaders(runs, type == Jump).join(QLatin1Char('\t')) << "\n";
  for (int r = 0; r < grid.RowCount(); ++r) ctx.out << grid.Row(r).join(QLatin1Char('\t')) << "\n";
  return 0;
}

int CmdMarkLosers(TCliContext& ctx) {
  const bool dryRun = TakeFlag(ctx.args, QStringLiteral("--dry-run"));
  const bool yes = TakeFlag(ctx.args, QStringLiteral("--yes"));
  const std::optional<int> raceID = TakeRaceOption(ctx.args);
  const QString path = TakeFile(ctx.args);

  TConsolePrompt prompt(ctx.err, ctx.err, nullptr, false);
  TScopedPrompt scope(prompt);
  std::vector<TLoserLine> plan;
  bool allowed = false, confirmed = false;
  {
    // The stream lives only in this block, so the file is released before any output is printed.
    // TKeepCurrentRace keeps the current race while the race is switched to id.
    TCloseEventFiles close;
    TSkiRacerStream stream(path, fmOpenReadWrite);
    const int id = CheckedRace(stream.SkiRacerDB(), path, raceID, TMsg::CliOldFormat);
    const TKeepCurrentRace back(stream);
    if (id != stream.RaceID()) stream.SetRaceID(id);
    TRaceDigitsScope digits(stream.RaceType());

    allowed = MarkLosersAllowed(stream);
    // --dry-run skips the YES question because nothing is written. A race where marking is not
    // allowed is never asked.
    confirmed = allowed && (dryRun || ConfirmTypedYes(ctx, MsgText(TMsg::MwMarkLosersPrompt), yes));
    if (confirmed) {
      plan = PlanLosers(stream);
      if (!dryRun) MarkLosers(stream, plan);
    }
  }
  // A race where marking is not allowed exits with code 1 and prints nothing from here.
  if (!allowed) return 1;
  if (!confirmed) {
    ctx.err << "gatelog-cli marklosers: " << FormatMsg(TMsg::CliNotConfirmed, {path}) << "\n";
    return 1;
  }
  // A dry run prints the same plan without writing it.
  for (const TLoserLine& line : plan)
    ctx.out << line.startNumber << "\t" << line.bib << "\t" << LoserMarkText(line.mark) << "\n";
  return 0;
}
