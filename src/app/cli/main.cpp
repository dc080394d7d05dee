// gatelog-cli: the command-line front end.

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "app/cli/Cli.h"
#include "common/Format.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  InitNumericLocale();
  QTextStream out(stdout);
  QTextStream err(stderr);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  const int rc = RunCli(args, out, err);
  out.flush();
  err.flush();
  return rc;
}
