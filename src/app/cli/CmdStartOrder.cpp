/*
 * Assigns a race run's start order and bibs from the command line, checking the options the same
 * way the Assign dialog checks its fields. TakeOptions reads the raw option texts and Choices
 * merges them with the race's stored run settings. CmdStartOrder then confirms, reads the racers
 * in their current start order, plans the assignment and writes it. All the deciding happens on a
 * reader connection, which is released before a write stream opens the file. A seeded random
 * source and a recording prompt stay installed for the whole command, so the printed seed and
 * messages describe exactly what was done.
 */
#include "app/cli/CmdStartOrder.h"

#include <memory>
#include <optional>
#include <random>

#include "app/cli/CliEvent.h"
#include "app/cli/ConsolePrompt.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "common/RowSort.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/startorder/AssignStartOrder.h"
#include "scoring/startorder/RandomOrder.h"
#include "ui/logic/CheckRules.h"

namespace {

// Each name's index is its TRunOrder value, because TakeOptions casts the matching index straight
// to the enum, so reordering this list changes the meaning of --order.
constexpr const char* kOrderNames[] = {"as-displayed", "reverse", "reverse-by-class", "bibbo"};

// The options as given: the values stay texts until they are checked as the dialog checks them.
struct TOptions {
  int run = 0;
  std::optional<int> raceID;
  std::optional<int> seed;
  bool dryRun = false, yes = false, json = false;
  // Run 1.
  bool randomize = false, byClass = false;
  std::optional<QString> topSeed, firstBib, exclude, snowSeed;
  // Run 2.
  std::optional<TRunOrder> order;
  std::optional<QString> bibbo, qualifiers;
};

TOptions TakeOptions(QStringList& args) {
  TOptions o;
  o.run = TakeIntOption(args, QStringLiteral("--run"), 0, 1, 2, MsgText(TMsg::CliStartOrderRun));
  // The default of 0 lies outside the allowed range 1..2, so 0 can only mean --run was not given.
  if (o.run == 0) throw ECliUsage{MsgText(TMsg::CliStartOrderRun)};
  o.raceID = TakeRaceOption(args);
  // The seed is read only when present, so that an absent seed stays empty and CmdStartOrder draws
  // one.
  if (args.contains(QStringLiteral("--seed")))
    o.seed = TakeIntOption(args, QStringLiteral("--seed"), 0, 0, INT32_MAX);
  o.dryRun = TakeFlag(args, QStringLiteral("--dry-run"));
  o.yes = TakeFlag(args, QStringLiteral("--yes"));
  o.json = TakeFlag(args, QStringLiteral("--json"));
  o.randomize = TakeFlag(args, QStringLiteral("--randomize"));
  o.byClass = TakeFlag(args, QStringLiteral("--by-class"));
  o.topSeed = TakeOption(args, QStringLiteral("--top-seed"));
  o.firstBib = TakeOption(args, QStringLiteral("--bibs"));
  o.exclude = TakeOption(args, QStringLiteral("--exclude"));
  o.snowSeed = TakeOption(args, QStringLiteral("--snow-seed"));
  if (const std::optional<QString> name = TakeOption(args, QStringLiteral("--order"))) {
    for (int i = 0; i < 4; ++i)
      if (*name == QLatin1String(kOrderNames[i])) o.order = static_cast<TRunOrder>(i);
    // A name that matches none of the four leaves the order empty, which is reported as unknown.
    if (!o.order) throw ECliUsage{FormatMsg(TMsg::CliStartOrderUnknownOrder, {*name})};
  }
  o.bibbo = TakeOption(args, QStringLiteral("--bibbo"));
  o.qualifiers = TakeOption(args, QStringLiteral("--qualifiers"));

  // The run named in the message is the run the option belongs to, for example "--bibbo" with
  // --run 1 reports run 2.
  const auto refuse = [](const char* option, int run) {
    throw ECliUsage{FormatMsg(TMsg::CliStartOrderWrongRun, {QString::fromLatin1(option), run})};
  };
  if (o.run == 2) {
    if (o.randomize) refuse("--randomize", 1);
    if (o.byClass) refuse("--by-class", 1);
    if (o.topSeed) refuse("--top-seed", 1);
    if (o.firstBib) refuse("--bibs", 1);
    if (o.exclude) refuse("--exclude", 1);
    if (o.snowSeed) refuse("--snow-seed", 1);
  } else {
    if (o.order) refuse("--order", 2);
    if (o.bibbo) refuse("--bibbo", 2);
    if (o.qualifiers) refuse("--qualifiers", 2);
  }
  if (o.byClass && o.topSeed) throw ECliUsage{MsgText(TMsg::CliStartOrderByClassOrTopSeed)};
  if (o.exclude && !o.firstBib) throw ECliUsage{MsgText(TMsg::CliStartOrderExcludeNeedsBibs)};
  return o;
}

// The message of an integer field that is not in its range, or empty.
QString RangeError(const TAssignCheck& check, const QString& text) {
  // CheckIntegerText's message is empty when the text is an integer within [low, high].
  return CheckIntegerText(text, MsgText(check.message), check.low, check.high, false).message;
}

// The choices of the options, with the race's run settings where an option is not given, and
// checked as the dialog's fields are, in the dialog's order.
TAssignChoices Choices(const TOptions& o, const TForerunnersRecord& stored) {
  // Whether the race is scored or FIS is checked before any value, so an option that does not fit
  // the race is refused even when its value is valid.
  const bool scored = stored.frScored;
  if (o.run == 1 && o.byClass && scored) throw ECliUsage{MsgText(TMsg::CliStartOrderByClassScored)};
  if (o.run == 1 && o.topSeed && !scored) throw ECliUsage{MsgText(TMsg::CliStartOrderTopSeedUnscored)};
  if (o.run == 2 && !scored && (o.order == roBibbo || o.bibbo))
    throw ECliUsage{MsgText(TMsg::CliStartOrderBibboUnscored)};
  if (o.run == 2 && o.qualifiers && !stored.frIsFIS) throw ECliUsage{MsgText(TMsg::CliStartOrderQualifiersFIS)};

  TAssignChoices c;
  c.run = o.run;
  // As the dialog shows the stored settings: a top seed out of range proposes 15, an unscored
  // race has no Bibbo (and its count goes back to 30 when it is out of range).
  const int storedTop = stored.frTopSeed;
  // A given --top-seed text is used as it is; only the stored fallback is replaced, by 15, when it
  // lies outside kTopSeedCheck's bounds.
  const QString topSeed = o.topSeed.value_or(
      QString::number(storedTop >= kTopSeedCheck.low && storedTop <= kTopSeedCheck.high ? storedTop : 15));
  c.runOrder = o.order.value_or(!scored && stored.frRunOrder == roBibbo ? roReverseByClass : stored.frRunOrder);
  const int storedBibbo = stored.frBibboSeed;
  const bool bibboValid = storedBibbo >= kBibboSeedCheck.low && storedBibbo <= kBibboSeedCheck.high;
  // The value 30 replaces an out-of-range stored count only for unscored races; for a scored race
  // a bad stored count stays in the text and is rejected by the range check below.
  const QString bibbo = o.bibbo.value_or(QString::number(!scored && !bibboValid ? 30 : storedBibbo));
  const QString qualifiers = o.qualifiers.value_or(QString::number(stored.frRun2Count));

  QString error;
  if (o.run == 1 && o.firstBib) {
    // Exclusions are parsed only when bibs are assigned, and a parse failure is thrown at once,
    // before the first bib is checked.
    const TExcludedBibsResult parsed = ParseExcludedBibs(o.exclude.value_or(QString()));
    if (!parsed.Ok) throw ECliUsage{parsed.Message};
    error = FirstBibError(*o.firstBib);
  }
  // Each check runs only while no error has been found, so just the first failing field is
  // reported, in the dialog's field order.
  if (error.isEmpty() && o.run == 2 && scored) error = RangeError(kRun2CountCheck, qualifiers);
  if (error.isEmpty() && o.run == 1 && o.snowSeed) error = RangeError(kSnowSeedCheck, *o.snowSeed);
  if (error.isEmpty() && o.run == 1 && scored) error = RangeError(kTopSeedCheck, topSeed);
  if (error.isEmpty() && o.run == 2 && scored) error = RangeError(kBibboSeedCheck, bibbo);
  if (!error.isEmpty()) throw ECliUsage{error};

  c.randomize = o.randomize;
  // A top seed given for a scored race also sorts by class.
  c.sortByClass = o.byClass || (scored && o.topSeed);
  c.topSeed = topSeed.toInt();
  c.assignBibs = o.firstBib.has_value();
  if (c.assignBibs) {
    c.firstBib = o.firstBib->trimmed().toInt();
    // The exclude list is passed on with its spaces removed; the parsed result above served only
    // as a check.
    c.excludeBibs = o.exclude.value_or(QString()).remove(u' ');
  }
  // -1 stands for no snow seed.
  c.snowSeed = o.snowSeed ? o.snowSeed->trimmed().toInt() : -1;
  c.bibboSeed = bibbo.trimmed().toInt();
  c.run2Count = qualifiers.trimmed().toInt();
  return c;
}

// The prompt of the command: the console's, keeping what it was told for the JSON output.
class TToldPrompt : public IPrompt {
 public:
  explicit TToldPrompt(IPrompt& inner) : fInner(inner) {}
  // Only shown messages are recorded for the JSON output; questions pass through Ask unrecorded.
  void Show(TMsgType type, const QString& text) override {
    fTold << text;
    fInner.Show(type, text);
  }
  TAnswer Ask(TMsgType type, const QString& text, TButtons buttons) override {
    return fInner.Ask(type, text, buttons);
  }
  const QStringList& Told() const { return fTold; }

 private:
  IPrompt& fInner;
  QStringList fTold;
};

// The rows in the run's start order: racers without a number in the run after the others.
void ToStartOrder(TRacerRowTable& grid) {
  std::vector<int> order = AllRows(grid.RowCount());
  // The sort is stable and maps a start-number key of zero or less to INT64_MAX. For example, rows
  // numbered 3, none, 1 become 1, 3, none, and unnumbered rows keep their relative order at the
  // end.
  StableOrderBy(order, [&](int r) {
    const int64_t n = IntegerSortKey(grid.Cell(RacerCol::StartNum, r));
    return n > 0 ? n : INT64_MAX;
  });
  grid.Reorder(order);
}

void PrintText(QTextStream& out, int raceID, int seed, const TAssignPlan& plan, const IRacerRows& rows) {
  out << "race " << raceID << " run " << plan.run << " seed " << seed << "\n";
  for (size_t i = 0; i < plan.racers.size(); ++i) {
    const TAssignedRacer& a = plan.racers[i];
    // Run 1 marks snow-seeded racers, and run 2 marks racers whose run-2 state is DNQ.
    const QString mark = plan.run == 1 ? (a.snowSeed ? QStringLiteral("snow") : QString())
                                       : (a.run2State == TRacerState::DNQ ? QStringLiteral("DNQ") : QString());
    out << (i + 1) << "\t" << a.newBib << "\t" << rows.Cell(RacerCol::Name, a.row) << "\t"
        << FormatFixed(RowSeedPoints(rows, a.row), 2) << "\t" << rows.Cell(RacerCol::Run1, a.row) << "\t" << mark
        << "\n";
  }
}

void PrintJson(QTextStream& out, int raceID, int seed, bool written, const QStringList& told, const TAssignPlan& plan,
               const IRacerRows& rows) {
  const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  QStringList messages;
  for (const QString& m : told) messages << JsonString(m);
  // The JSON is written by hand: texts go through JsonString, while the numbers and flags are
  // written raw.
  out << "{\"race_id\": " << raceID << ", \"run\": " << plan.run << ", \"seed\": " << seed
      << ", \"written\": " << flag(written) << ", \"messages\": [" << messages.join(QStringLiteral(", "))
      << "], \"racers\": [";
  for (size_t i = 0; i < plan.racers.size(); ++i) {
    const TAssignedRacer& a = plan.racers[i];
    if (i > 0) out << ", ";
    out << "{\"start\": " << (i + 1) << ", \"bib\": " << JsonString(a.newBib) << ", \"old_bib\": "
        << JsonString(a.bib) << ", \"name\": " << JsonString(rows.Cell(RacerCol::Name, a.row))
        << ", \"seed_points\": " << FormatFixed(RowSeedPoints(rows, a.row), 2)
        << ", \"run1\": " << JsonString(rows.Cell(RacerCol::Run1, a.row))
        << ", \"snow_seed\": " << flag(plan.run == 1 && a.snowSeed)
        << ", \"dnq\": " << flag(plan.run == 2 && a.run2State == TRacerState::DNQ) << "}";
  }
  out << "]}\n";
}

}  // namespace

int CmdStartOrder(TCliContext& ctx) {
  const TOptions o = TakeOptions(ctx.args);
  const QString path = TakeFile(ctx.args);
  // The seed is always told, so that a draw can be made again.
  const int seed = o.seed.value_or(static_cast<int>(std::random_device()() & 0x7fffffffu));
  TRandomSource source(static_cast<uint64_t>(seed));
  // The seeded source stays installed until the command returns, so any draw made under it follows
  // the seed.
  TScopedRandomSource seeded(source);

  // Both the prompt's output and its questions go to stderr, keeping stdout for the result; --yes
  // answers the questions.
  TConsolePrompt console(ctx.err, ctx.err, ctx.in, o.yes);
  TToldPrompt prompt(console);
  TScopedPrompt scope(prompt);
  TCloseEventFiles close;

  // Everything is decided on a connection that cannot write: a refusal or a dry run leaves the
  // file untouched.
  std::optional<TSkiRacerDB> reader;
  // The reader is optional so that it can be released before the write stream opens the same file.
  reader.emplace(path, dmOpenReadWrite, TConnectionScope::Reader);
  const int raceID = CheckedRace(*reader, path, o.raceID, TMsg::CliOldFormat);
  const TFISRaceInfoRecord info = reader->GetRaceInfo(raceID);
  TRaceDigitsScope digits(info.friRaceInfo.riRaceType);
  // Run 2 is refused outright for race types with one run.
  if (o.run == 2 && RaceTypeRuns(info.friRaceInfo.riRaceType) == 1)
    throw ECliUsage{MsgText(TMsg::CliStartOrderOneRun)};
  const TForerunnersRecord stored = reader->RunSettings();
  const TAssignChoices choices = Choices(o, stored);

  // A refusal prints the seed as well and exits with 1, leaving the file unchanged.
  const auto refused = [&] {
    ctx.err << "gatelog-cli startorder: " << FormatMsg(TMsg::CliStartOrderRefused, {path, seed}) << "\n";
    return 1;
  };
  // A dry run skips the confirmation, since it writes nothing.
  if (!o.dryRun && Prompt().Ask(TMsgType::Confirmation, AssignConfirmText(stored, choices), TButtons::YesNo) !=
                       TAnswer::Yes)
    return refused();

  // Classes go in the order the user set in the program.
  if ((choices.run == 1 && !stored.frScored && choices.sortByClass) ||
      (choices.run == 2 && choices.runOrder == roReverseByClass))
    LoadUsersRaceOrder();
  TRacerRowTable grid = ReadRacerGrid(*reader, info, choices.run);
  ToStartOrder(grid);
  TAssignTable list(grid);
  const TAssignPlan plan = PlanAssignment(*reader, list, choices);
  // PlanAssignment can decline, for instance on an answer to one of its questions; this is treated
  // as a refusal.
  if (!plan.proceed) return refused();
  // The reader connection is dropped here, after planning and before any write.
  reader.reset();

  if (!o.dryRun) {
    TSkiRacerStream stream(path, fmOpenReadWrite);
    const TKeepCurrentRace back(stream);
    // The stream switches race only when its current race differs from the planned one.
    if (raceID != stream.RaceID()) stream.SetRaceID(raceID);
    WriteAssignment(stream, plan);
  }
  if (o.json)
    PrintJson(ctx.out, raceID, seed, !o.dryRun, prompt.Told(), plan, grid);
  else
    PrintText(ctx.out, raceID, seed, plan, grid);
  return 0;
}
