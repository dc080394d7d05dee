/*
 * Produces the live-results database script for a schema version by filtering and templating
 * embedded SQL text. It installs that script on a connection, wrapped in one transaction.
 */
#include "app/liveresults/server/ServerSchema.h"

#include <QStringList>

#include "app/liveresults/PgConnection.h"
#include "common/Assert.h"
#include "liveresults/RacePodexServerSql.inc"

QString RacePodexServerSql(int version) {
  GL_ASSERT(version == 1 || version == 2);
  const QString source = QString::fromUtf8(kRacePodexServerSql);
  QStringList lines;
  for (const QString& line : source.split(u'\n')) {
    // Version 2 drops every line ending in "-- v1", and version 1 keeps them.
    if (version != 1 && line.trimmed().endsWith(QLatin1String("-- v1"))) continue;
    lines << line;
  }
  return lines.join(u'\n').replace(QLatin1String("{{VERSION}}"), QString::number(version));
}

void InstallRacePodexServer(TPgConnection& db, int version) {
  db.ExecScript(QStringLiteral("BEGIN;\n") + RacePodexServerSql(version) + QStringLiteral("\nCOMMIT;"));
}
