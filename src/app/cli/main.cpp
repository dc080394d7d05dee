// gatelog-cli: the command-line front end.

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <optional>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "app/cli/Cli.h"
#include "common/Format.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  InitNumericLocale();
  QTextStream out(stdout);
  QTextStream err(stderr);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  // Questions are asked only when someone sits at a terminal to answer them.
  std::optional<QTextStream> in;
  if (isatty(fileno(stdin))) in.emplace(stdin);
  const int rc = RunCli(args, out, err, in ? &*in : nullptr);
  out.flush();
  err.flush();
  return rc;
}
