/*
 * Reads the shared --folder and --settings options, then hands the remaining arguments to one of
 * four actions: list, download, install or combine. The list action prints one of three views: the
 * drop-down lists for one gender, the installed archives, or the archives of the server or a
 * browsed folder, each marked installed or available. Download and install handle archives one at
 * a time, draw a progress line when stderr is a terminal, and print each install report. Any
 * skipped archive, warning or per-archive error makes their exit code 1. Combine builds the
 * combined gender file of one archive.
 */
#include "app/cli/CmdPoints.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

#include "app/logic/AppConfig.h"
#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Exception.h"
#include "common/Format.h"
#include "scoring/pointslists/PointsDownload.h"

namespace {

// The two paths every action gets: the points folder, and the settings file that the server
// options come from.
struct TPointsArgs {
  QString folder;
  QString settingsFile;
};

// The server settings of the settings file (read only).
TFtpOptions ServerOptions(const TPointsArgs& p) {
  TIniPersistenceServer store(p.settingsFile);
  return PointsServerOptions(store);
}

// Case is ignored, so a server name and an installed name that differ only in case count as the
// same archive.
bool Installed(const QStringList& installed, const QString& name) {
  return installed.contains(name, Qt::CaseInsensitive);
}

// With --gender, the other two options are still taken but have no effect. Without any of the
// three options, only the installed archives are printed.
int List(TCliContext& ctx, QStringList& args, const TPointsArgs& p) {
  const std::optional<QString> gender = TakeOption(args, QStringLiteral("--gender"));
  const bool online = TakeFlag(args, QStringLiteral("--online"));
  const std::optional<QString> browse = TakeOption(args, QStringLiteral("--browse"));
  // All options are taken before this check, so anything left over is an unknown word and a usage
  // error.
  if (!args.isEmpty()) throw ECliUsage{QStringLiteral("unexpected ") + args.first()};
  if (gender) {
    TGender g;
    if (*gender == QLatin1String("women")) g = Women;
    else if (*gender == QLatin1String("men")) g = Men;
    else if (*gender == QLatin1String("both")) g = Both;
    else throw ECliUsage{QStringLiteral("--gender must be women, men or both")};
    // Each item is prefixed with its kind, e.g. "fis NAME", so the three kinds can share one
    // output.
    const std::pair<const char*, const QString*> lists[] = {
        {"fis", &kFISListMask}, {"national", &kNationalListMask}, {"officials", &kOfficialsListMask}};
    for (const auto& [what, mask] : lists)
      for (const QString& item : DropDownItems(p.folder, *mask, g))
        if (!item.isEmpty()) ctx.out << what << ' ' << item << '\n';
    return 0;
  }
  const QStringList installed = ArchivesInFolder(p.folder);
  if (!online && !browse) {
    for (const QString& name : installed)
      ctx.out << name.toLower() << '\t' << PointsListDescription(name) << '\n';
    return 0;
  }
  QStringList available;
  if (browse) {
    available = ArchivesToBrowse(*browse);
  } else {
    TFtpClient client(ServerOptions(p));
    TInterruptScope interrupts;
    QStringList refused;
    // Names the server refuses are reported on stderr rather than dropped. Interrupted lets an
    // interrupt end the search.
    available = SearchServer(client, {}, &refused, Interrupted);
    for (const QString& r : refused)
      ctx.err << "skipped " << r << ": " << MsgText(TMsg::PtsSkipNotPlain) << '\n';
  }
  // Names are printed in lower case, but the installed check still ignores case.
  for (const QString& name : available)
    ctx.out << name.toLower() << '\t' << PointsListDescription(name) << '\t'
            << (Installed(installed, name) ? "installed" : "available") << '\n';
  return 0;
}

// What an install printed; false when it should not count as done without a warning.
bool Report(TCliContext& ctx, const TInstallReport& r) {
  // Prints one line with the lists installed (plus the combined file when it was built), then one
  // line per skipped entry. Any warning goes to stderr. A report with one skipped entry returns
  // false, which turns the command's exit code to 1.
  ctx.out << "installed " << r.archive << ':';
  for (const QString& list : r.installed) ctx.out << ' ' << list;
  if (r.combined.built) ctx.out << ' ' << r.combined.combinedName;
  ctx.out << '\n';
  for (const auto& [entry, reason] : r.skipped) ctx.out << "skipped " << entry << ": " << reason << '\n';
  if (!r.combined.warning.isEmpty()) ctx.err << "warning: " << r.combined.warning << '\n';
  return r.skipped.empty() && r.combined.warning.isEmpty();
}

// A progress line on a terminal: "\r NAME 1234/5678".
class TProgressLine {
 public:
  // Progress is drawn only when stderr is a terminal, so redirected output gets no carriage-return
  // lines.
  TProgressLine(TCliContext& ctx) : fErr(ctx.err), fShow(isatty(fileno(stderr)) != 0) {}
  void Show(const QString& name, int64_t done, int64_t total) {
    if (!fShow) return;
    fErr << '\r' << name << ' ' << done;
    // A total of 0 or less counts as unknown, and only the count is shown, e.g. "\r NAME 1234".
    if (total > 0) fErr << '/' << total;
    fErr << Qt::flush;
    fShown = true;
  }
  void End() {
    // A newline is written only after something was drawn, so output that showed no progress gets
    // no blank line.
    if (fShown) fErr << '\n' << Qt::flush;
    fShown = false;
  }

 private:
  QTextStream& fErr;
  bool fShow;
  bool fShown = false;
};

int Download(TCliContext& ctx, QStringList& args, const TPointsArgs& p) {
  const bool all = TakeFlag(args, QStringLiteral("--all"));
  // Exactly one of --all and a list of names is required. --all together with names, or neither of
  // them, is a usage error.
  if (all == !args.isEmpty()) throw ECliUsage{QStringLiteral("name the archives or give --all")};
  TFtpClient client(ServerOptions(p));
  TInterruptScope interrupts;
  QStringList names;
  bool clean = true;
  if (all) {
    names = SearchServer(client, {}, nullptr, Interrupted);
  } else {
    for (const QString& a : args) {
      const std::optional<QString> name = PlainArchiveName(a);
      // A name counts only when its plain form is the name itself; any other form is skipped and
      // makes the exit code 1.
      if (name && *name == a) {
        names << a;
      } else {
        ctx.out << "skipped " << a << ": " << MsgText(TMsg::PtsSkipNotPlain) << '\n';
        clean = false;
      }
    }
  }
  // With nothing to fetch, no connection is made; the exit code still reports any skipped name.
  if (names.isEmpty()) return clean ? 0 : 1;
  ConnectServer(client, {}, Interrupted);
  TProgressLine line(ctx);
  for (const QString& name : names) {
    try {
      const TInstallReport r = DownloadAndInstall(
          client, p.folder, name, {}, {},
          [&](int64_t d, int64_t t) { line.Show(name, d, t); }, Interrupted);
      line.End();
      clean = Report(ctx, r) && clean;
    } catch (const EFTP&) {
      line.End();
      client.Close();
      throw;
    } catch (const EGatelogError& e) {
      line.End();
      ctx.err << name << ": " << e.Message() << '\n';
      clean = false;
      if (Interrupted()) break;
    }
  }
  client.Close();
  return clean ? 0 : 1;
}

// Installs local zip files. Only the file-name part of each argument is checked for a plain
// archive name.
int Install(TCliContext& ctx, QStringList& args, const TPointsArgs& p) {
  if (args.isEmpty()) throw ECliUsage{QStringLiteral("name the archives to install")};
  TInterruptScope interrupts;
  TProgressLine line(ctx);
  bool clean = true;
  for (const QString& zip : args) {
    const QString name = QFileInfo(zip).fileName();
    if (!PlainArchiveName(name)) {
      ctx.out << "skipped " << zip << ": " << MsgText(TMsg::PtsSkipNotPlain) << '\n';
      clean = false;
      continue;
    }
    try {
      const TInstallReport r = CopyAndInstall(p.folder, zip, {}, {}, [&](int64_t d, int64_t t) {
        line.Show(name, d, t);
        // The callback returns false once an interrupt has come.
        return !Interrupted();
      });
      line.End();
      clean = Report(ctx, r) && clean;
    } catch (const EGatelogError& e) {
      line.End();
      ctx.err << zip << ": " << e.Message() << '\n';
      clean = false;
      // An interrupt stops the loop after the failed archive; later archives are not tried.
      if (Interrupted()) break;
    }
  }
  return clean ? 0 : 1;
}

int Combine(TCliContext& ctx, QStringList& args, const TPointsArgs& p) {
  if (args.size() != 1) throw ECliUsage{QStringLiteral("name one archive")};
  const TCombineResult r = BuildCombinedGenderFile(p.folder, args.first());
  // The warning is checked first, so a warning gives exit code 1 even when the file was built.
  if (!r.warning.isEmpty()) {
    ctx.err << "warning: " << r.warning << '\n';
    return 1;
  }
  if (!r.built) {
    // The message names both gender files when they are known, and the archive argument otherwise.
    ctx.err << "no combined file: " << (r.menName.isEmpty() ? args.first() : r.menName + " and " + r.womenName)
            << " are not both installed\n";
    return 1;
  }
  ctx.out << r.combinedName << ": " << r.menName << ' ' << r.menLines << " lines + " << r.womenName
          << ' ' << r.womenLines << " lines\n";
  return 0;
}

}  // namespace

int CmdPoints(TCliContext& ctx) {
  QStringList args = ctx.args;
  TPointsArgs p;
  const std::optional<QString> folder = TakeOption(args, QStringLiteral("--folder"));
  const std::optional<QString> ini = TakeOption(args, QStringLiteral("--settings"));
  // A --settings path that is given must be an existing file; the default path does not need to
  // exist.
  if (ini && !QFileInfo(*ini).isFile()) throw ECliUsage{QStringLiteral("no settings file ") + *ini};
  p.settingsFile = ini ? *ini : DefaultSettingsFolder() + QStringLiteral("/Gatelog.ini");
  if (folder) {
    p.folder = *folder;
  } else {
    // The default points folder is created when missing. A --folder path is not created, so it
    // must already be a directory.
    p.folder = ComputeAppFolders(QString(), UserDocumentsFolder()).alpinePointsFolder;
    QDir().mkpath(p.folder);
  }
  if (!QFileInfo(p.folder).isDir())
    throw EGatelogError(TMsg::PtsDirectoryNotAvailable, {p.folder});
  if (args.isEmpty()) throw ECliUsage{QStringLiteral("missing what to do: list, download, install or combine")};
  const QString what = args.takeFirst();
  if (what == QLatin1String("list")) return List(ctx, args, p);
  if (what == QLatin1String("download")) return Download(ctx, args, p);
  if (what == QLatin1String("install")) return Install(ctx, args, p);
  if (what == QLatin1String("combine")) return Combine(ctx, args, p);
  throw ECliUsage{QStringLiteral("unknown ") + what};
}
