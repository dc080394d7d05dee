// Build step: writes the template event file "Blank.db3" from the schema statements.
// Usage: gatelog-make-blank OUTPUT

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "common/Exception.h"
#include "common/Format.h"
#include "eventdata/EventFile.h"
#include "eventdata/Schema.h"
#include "eventdata/Sqlite.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  InitNumericLocale();
  const QStringList args = QCoreApplication::arguments();
  // Exactly one argument after the program name is required; otherwise exit code 2, kept apart
  // from 1 for a failed write.
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: gatelog-make-blank OUTPUT\n");
    return 2;
  }
  const QString output = args.at(1);
  try {
    WriteNewDatabaseFile(output, QString(), [](TSqliteConnection& db) {
      CreateSchema(db);
      // VACUUM rebuilds the database after the schema statements, compacting the template file.
      db.ExecScript(u"VACUUM");
    });
  } catch (const EGatelogError& e) {
    std::fprintf(stderr, "gatelog-make-blank: %s\n", e.what());
    return 1;
  }
  return 0;
}
