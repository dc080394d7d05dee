/*
 * Implements the live subcommand and its four actions, status, register, push and schema, chosen
 * by the first argument left after --settings is taken. CmdLive stores the settings path in
 * gSettingsFile before any action runs. TakeConfig reads that file, and the password file beside
 * it, afresh each time an action needs a configuration. Actions that reach the server build a
 * TRemoteDM, connect through ConnectOrSay and print their result. A failed connection or a refused
 * state returns 1, and bad arguments raise usage errors.
 */
#include "app/cli/CmdLive.h"

#include <QFileInfo>

#include <memory>

#include "app/liveresults/RemoteDM.h"
#include "app/liveresults/RemoteSiteConfig.h"
#include "app/liveresults/server/ServerSchema.h"
#include "app/settings/IniPersistenceServer.h"
#include "common/Format.h"
#include "eventdata/EventFile.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"

namespace {

// The settings file of --settings INI, else the user's.
QString gSettingsFile;

// The connection settings with the password file beside the settings file. Nothing is
// written to the settings.
TRemoteSiteConfig TakeConfig(QStringList&) {
  // A new store is opened on gSettingsFile on every call, so the path must already be set by
  // CmdLive.
  TIniPersistenceServer store(gSettingsFile);
  return ReadRemoteSiteConfig(store, PasswordFileBeside(gSettingsFile));
}

QString VersionText(double v) {
  // Uses up to 6 significant digits, so 2.5 prints "2.5" and 12.3456789 prints "12.3457".
  return QString::number(v, 'g', 6);
}

// Connects; false (with "connected: no" written when out is given) when the server is not
// reached.
bool ConnectOrSay(TRemoteDM& dm, QTextStream* out) {
  bool connected = false;
  // When Connect throws, "connected: no" is still printed before the exception goes on to the
  // caller.
  try {
    connected = dm.Connect();
  } catch (...) {
    if (out) *out << "connected: no\n";
    throw;
  }
  if (out) *out << "connected: " << (connected ? "yes" : "no") << "\n";
  return connected;
}

// The run a race is in by its state.
int RaceRun(const QString& path, int raceID) {
  TSkiRacerDB db(path, dmOpenReadWrite, TConnectionScope::Reader);
  if (db.RaceIndexOf(raceID) < 0) throw EGatelogError(TMsg::DbRaceNotFound, {raceID});
  // Throws DbRaceNotFound when the race is not in the file. Otherwise the run is derived from the
  // race's state by RaceStateRun.
  return RaceStateRun(db.GetRaceInfo(raceID).friRaceInfo.riRaceState);
}

int LiveStatus(TCliContext& ctx, QStringList& args) {
  const TRemoteSiteConfig config = TakeConfig(args);
  QString file;
  // The event file is optional for status. Only with it is the event's registration reported.
  if (!args.isEmpty()) file = TakeFile(args);
  QTextStream& out = ctx.out;
  out << "server: " << config.Host() << ":" << config.port << "/" << config.database << " as " << config.user
      << (config.UsesLocalServer() ? " (Local Server)" : "") << "\n";
  out << "tls: verify-full, " << (config.caFile.isEmpty() ? QStringLiteral("CA system") : "CA " + config.caFile)
      << "\n";
  out << "password: " << (config.password.isEmpty() ? "not set" : "set") << "\n";
  std::unique_ptr<TRemoteDM> dm = file.isEmpty() ? std::make_unique<TRemoteDM>(config)
                                                 : std::make_unique<TRemoteDM>(config, file);
  if (!ConnectOrSay(*dm, &out)) return 1;
  // Schema 2 when the server's RacePodex version is rpv2d00, otherwise 1.
  out << "schema: " << (dm->RacePodexVer() == rpv2d00 ? 2 : 1) << ", lowest version "
      << VersionText(dm->GLMinVersion()) << ", this program " << VersionText(dm->GLVersion()) << "\n";
  // The server accepts this program when its lowest version is at most the program's, so a lowest
  // version of 3.1 refuses a program at 3.0. The refusal is reported after the event line, so
  // status prints everything first.
  const bool accepted = dm->GLMinVersion() <= dm->GLVersion();
  if (!file.isEmpty()) {
    const int id = dm->EventID();
    if (id <= 0)
      out << "event: not registered\n";
    else
      out << "event: " << id << (dm->EventExists(id) ? " on the server" : " missing") << "\n";
  }
  if (!accepted) {
    ctx.err << "gatelog-cli live: the server serves programs from version " << VersionText(dm->GLMinVersion())
            << " on\n";
    return 1;
  }
  return 0;
}

int LiveRegister(TCliContext& ctx, QStringList& args) {
  const TRemoteSiteConfig config = TakeConfig(args);
  const QString file = TakeFile(args);
  TRemoteDM dm(config, file);
  // An event that already has an id is refused before any connection is attempted.
  if (dm.EventID() > 0) {
    ctx.err << "gatelog-cli live: event " << dm.EventID() << " is registered already\n";
    return 1;
  }
  if (!ConnectOrSay(dm, nullptr)) {
    ctx.err << "gatelog-cli live: " << MsgText(TMsg::RpConnectionLost) << "\n";
    return 1;
  }
  const int id = dm.RegisterEvent();
  // The file is opened again only to count its races for the message.
  TSkiRacerDB db(file, dmOpenReadWrite, TConnectionScope::Reader);
  ctx.out << "event " << id << " registered, " << db.RaceCount() << (db.RaceCount() == 1 ? " race" : " races")
          << "\n";
  return 0;
}

QString Counts(const TBulkCounts& c) {
  return QStringLiteral("%1 inserted, %2 updated, %3 deleted").arg(c.inserted).arg(c.updated).arg(c.deleted);
}

int LivePush(TCliContext& ctx, QStringList& args) {
  const TRemoteSiteConfig config = TakeConfig(args);
  const std::optional<QString> raceText = TakeOption(args, QStringLiteral("--race"));
  const std::optional<QString> bib = TakeOption(args, QStringLiteral("--racer"));
  const QString file = TakeFile(args);
  std::optional<int> raceID;
  if (raceText) {
    const auto n = ParseInt(*raceText);
    // --race must parse as an integer from 1 to INT32_MAX, so "0" or a non-number is a usage
    // error.
    if (!n || *n < 1 || *n > INT32_MAX) throw ECliUsage{QStringLiteral("--race needs a race id")};
    raceID = static_cast<int>(*n);
  }
  TRemoteDM dm(config, file);
  // push needs an event that is already registered, and refuses before connecting otherwise.
  if (dm.EventID() <= 0) {
    ctx.err << "gatelog-cli live: the event is not registered\n";
    return 1;
  }
  if (!ConnectOrSay(dm, nullptr)) {
    ctx.err << "gatelog-cli live: " << MsgText(TMsg::RpConnectionLost) << "\n";
    return 1;
  }
  if (bib) {
    // The racer as the race list reads him, in the race's current run.
    TSkiRacerDB db(file, dmOpenReadWrite, TConnectionScope::Reader);
    // Without --race the file's current race is used. The run is the race's current run.
    const int race = raceID.value_or(db.RaceID());
    if (db.RaceIndexOf(race) < 0) throw EGatelogError(TMsg::DbRaceNotFound, {race});
    db.SetRaceID(race);
    const int run = db.RunNumber();
    TSkiRacerRecord racer = db.GetSkiRacer(*bib);
    // The racer's run times are copied into this local TRunTime, and the record is pointed at the
    // copy before it is sent.
    TRunTime times;
    times.Copy(*racer.srRunTime);
    racer.srRunTime = &times;
    // True when the query yields no RacerRPID value for the racer's row. That flag is passed to
    // UpdateRacer.
    const bool noServerID =
        !db.RaceDB().QueryInt(u"SELECT RacerRPID FROM Racers WHERE RacerID = ?", db.SkiRacerIndex(*bib)).has_value();
    const TRacerSendResult sent = dm.UpdateRacer(racer, race, run, noServerID);
    ctx.out << "bib " << racer.GetBib() << ", race " << race << ", run " << run << ": ";
    // A racer with nothing to send prints the reason and exits with 1.
    if (!sent.sent) {
      ctx.out << "nothing to send (" << sent.reason << ")\n";
      return 1;
    }
    ctx.out << "sent (server racer " << sent.serverRacerID << (sent.newRacer ? ", new" : "") << ")\n";
    return 0;
  }
  // Without --race, both the race and the run are passed as -1. With it, the race id and the run
  // from RaceRun are passed to UpdateEvent.
  const int run = raceID ? RaceRun(file, *raceID) : -1;
  const TUpdateEventResult r = dm.UpdateEvent(raceID.value_or(-1), run);
  ctx.out << "event " << r.eventID << ": " << r.races << (r.races == 1 ? " race, " : " races, ") << r.racers
          << (r.racers == 1 ? " racer, " : " racers, ") << r.runs << (r.runs == 1 ? " run" : " runs") << "\n";
  ctx.out << "racers: " << Counts(r.racerChanges) << "\n";
  ctx.out << "runs: " << Counts(r.runChanges) << "\n";
  return 0;
}

int LiveSchema(TCliContext& ctx, QStringList& args) {
  // The schema version defaults to 2 and must be 1 or 2.
  const int version = TakeIntOption(args, QStringLiteral("--version"), 2, 1, 2, QStringLiteral("--version is 1 or 2"));
  const bool install = TakeFlag(args, QStringLiteral("--install"));
  // Without --install only the SQL is printed. No settings are read and no server is contacted.
  if (!install) {
    if (!args.isEmpty()) throw ECliUsage{QStringLiteral("unexpected argument: ") + args.first()};
    ctx.out << RacePodexServerSql(version) << "\n";
    return 0;
  }
  // The configuration is read only for --install, after the version and the flag have been taken
  // from the arguments.
  const TRemoteSiteConfig config = TakeConfig(args);
  if (!args.isEmpty()) throw ECliUsage{QStringLiteral("unexpected argument: ") + args.first()};
  TRemoteDM dm(config);
  if (!ConnectOrSay(dm, nullptr)) {
    ctx.err << "gatelog-cli live: " << MsgText(TMsg::RpConnectionLost) << "\n";
    return 1;
  }
  InstallRacePodexServer(dm.Server(), version);
  ctx.out << "schema version " << version << " installed in " << config.database << "\n";
  return 0;
}

}  // namespace

int CmdLive(TCliContext& ctx) {
  // A copy of the arguments, so each action takes from its own list while ctx.args stays as given.
  QStringList args = ctx.args;
  const std::optional<QString> ini = TakeOption(args, QStringLiteral("--settings"));
  // --settings must name an existing file. Without it, the default folder's Gatelog.ini is used.
  if (ini && !QFileInfo(*ini).isFile()) throw ECliUsage{QStringLiteral("no settings file ") + *ini};
  gSettingsFile = ini ? *ini : DefaultSettingsFolder() + QStringLiteral("/Gatelog.ini");
  if (args.isEmpty()) throw ECliUsage{QStringLiteral("missing what to do: status, register, push or schema")};
  // The first remaining argument picks the action. The rest are passed on, and anything unknown is
  // a usage error.
  const QString what = args.takeFirst();
  if (what == QLatin1String("status")) return LiveStatus(ctx, args);
  if (what == QLatin1String("register")) return LiveRegister(ctx, args);
  if (what == QLatin1String("push")) return LivePush(ctx, args);
  if (what == QLatin1String("schema")) return LiveSchema(ctx, args);
  throw ECliUsage{QStringLiteral("unknown: ") + what};
}
