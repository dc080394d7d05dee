// gatelog-cli: the command-line front end.

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <optional>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "app/cli/Cli.h"
#include "app/cli/CliPdf.h"
#include "common/Format.h"

int main(int argc, char* argv[]) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const std::unique_ptr<QCoreApplication> app = MakeCliApplication(argc, argv, CliDrawsPages(args));
  InitNumericLocale();
  QTextStream out(stdout);
  QTextStream err(stderr);
  args = QCoreApplication::arguments();
  args.removeFirst();
  // Questions are asked only when someone sits at a terminal to answer them.
  std::optional<QTextStream> in;
  if (isatty(fileno(stdin))) in.emplace(stdin);
  const int rc = RunCli(args, out, err, in ? &*in : nullptr);
  out.flush();
  err.flush();
  return rc;
}
