#pragma once
// Runs gatelog-cli in-process and keeps what it printed.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "app/cli/Cli.h"

struct TCliRun {
  int rc;
  QString out, err;
};

inline TCliRun Cli(const QStringList& args) {
  QString out, err;
  QTextStream o(&out), e(&err);
  const int rc = RunCli(args, o, e, nullptr);
  o.flush();
  e.flush();
  return {rc, out, err};
}
