/*
 * Implements the new, info and upgrade subcommands on event files. new asks through a console
 * prompt before replacing an existing file, with --yes handed to that prompt. info opens the file
 * read-only and prints its format and a table of races, with racer counts from one prepared
 * statement. upgrade converts only files whose format needs it, with the console prompt in scope,
 * and prints the backup path afterwards. new and upgrade return 1 when the file is left as it was,
 * and every success returns 0.
 */
#include "app/cli/CmdEventFile.h"

#include <QFileInfo>

#include "app/cli/ConsolePrompt.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "eventdata/EventFile.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/Schema.h"

namespace {

// Gender codes outside Women..Both are printed as plain numbers instead of being cast to TGender.
QString GenderText(int gender) {
  return gender >= Women && gender <= Both ? GenderLetter(static_cast<TGender>(gender))
                                           : QString::number(gender);
}

// A type with 2 runs gives its code followed by "2 runs", and a one-run type "1 run". Codes
// outside 0..kRaceTypeCount-1 print as numbers.
QString EventText(int event) {
  if (event < 0 || event >= kRaceTypeCount) return QString::number(event);
  const auto type = static_cast<TRaceType>(event);
  return QStringLiteral("%1 %2 run%3")
      .arg(RaceTypeCode(type))
      .arg(RaceTypeRuns(type))
      .arg(RaceTypeRuns(type) == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

int CmdNew(TCliContext& ctx) {
  const bool yes = TakeFlag(ctx.args, QStringLiteral("--yes"));
  const std::optional<QString> blankOption = TakeOption(ctx.args, QStringLiteral("--template"));
  const QString blank = blankOption ? *blankOption : BlankTemplatePath();
  const QString path = TakeFile(ctx.args);
  TConsolePrompt prompt(ctx.out, ctx.err, ctx.in, yes);
  // The scope installs the console prompt, so the Prompt() call below is answered on the console,
  // automatically when --yes was given.
  TScopedPrompt scope(prompt);
  if (QFileInfo::exists(path)) {
    const TAnswer a = Prompt().Ask(TMsgType::Confirmation, FormatMsg(TMsg::SchemaReplaceExisting, {path}),
                                   TButtons::OKCancel);
    // Any answer other than OK leaves the existing file untouched and exits with 1.
    if (a != TAnswer::OK) {
      ctx.err << "gatelog-cli new: " << path << " was left as it was\n";
      return 1;
    }
  }
  CreateEventFile(path, blank);
  ctx.out << "created " << path << " (format " << kCurrentFileVersion << ", one race)\n";
  return 0;
}

int CmdInfo(TCliContext& ctx) {
  const QString path = TakeFile(ctx.args);
  TSqliteConnection db = OpenEventFile(path, TSqliteOpenMode::ReadOnly);
  const TEventFileFormat f = ReadEventFileFormat(db);
  ctx.out << "file:      " << path << "\n";
  ctx.out << "format:    " << f.versionText;
  if (f.NeedsUpgrade()) {
    ctx.out << " (older than " << kCurrentFileVersion << ": gatelog-cli upgrade converts it)";
  }
  ctx.out << "\nprogram:   " << f.programName << "\n";
  ctx.out << "last race: " << f.lastRaceID << "\n";
  const auto races = ReadRaceList(db);
  ctx.out << "races:     " << races.size() << "\n";
  // With no races, the table header is not printed.
  if (races.empty()) return 0;
  ctx.out << "  race  racers  deleted  gender  event         description\n";
  TSqliteStatement count =
      db.Prepare(u"SELECT count(*), count(CASE WHEN Deleted = 1 THEN 1 END) FROM RaceData WHERE RaceID = ?");
  for (const auto& r : races) {
    count.BindAll(r.raceID);
    count.Step();
    const int64_t all = count.ColumnInt64(0), deleted = count.ColumnInt64(1);
    count.Reset();
    // Numbers are right-aligned to widths 4, 6 and 7. The gender and event texts are left-aligned
    // by the negative widths 6 and 12.
    ctx.out << QStringLiteral("  %1  %2  %3  %4  %5  %6\n")
                   .arg(r.raceID, 4)
                   .arg(all - deleted, 6)
                   .arg(deleted, 7)
                   .arg(GenderText(r.gender), -6)
                   .arg(EventText(r.event), -12)
                   .arg(r.description.trimmed());
  }
  return 0;
}

int CmdUpgrade(TCliContext& ctx) {
  const bool yes = TakeFlag(ctx.args, QStringLiteral("--yes"));
  const QString path = TakeFile(ctx.args);
  TSqliteConnection db = OpenEventFile(path);
  const TEventFileFormat f = ReadEventFileFormat(db);
  // A file already in the current format returns 0 without any prompt.
  if (!f.NeedsUpgrade()) {
    ctx.out << path << " is already in the current format " << kCurrentFileVersion << "\n";
    return 0;
  }
  TConsolePrompt prompt(ctx.out, ctx.err, ctx.in, yes);
  TScopedPrompt scope(prompt);
  // When the upgrade is cancelled, nothing is printed about a backup and the command exits with 1.
  if (UpgradeEventFile(db) == TUpgradeResult::Cancelled) {
    ctx.err << "gatelog-cli upgrade: cancelled; " << path << " was left as it was\n";
    return 1;
  }
  ctx.out << "backup:    " << BackupFilePath(path) << "\n";
  return 0;
}
