#pragma once
// Test support: gatelog-cli run in-process, its output as lines.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "PtyPair.h"
#include "app/cli/Cli.h"

struct TRun {
  int rc;
  QStringList out;  // the lines of standard output, empty ones left out
  QString err;
};

inline TRun RunCliLines(const QStringList& args) {
  EnsureCoreApp();
  QString out, err;
  QTextStream o(&out), e(&err);
  const int rc = RunCli(args, o, e);
  o.flush();
  e.flush();
  return {rc, out.split('\n', Qt::SkipEmptyParts), err};
}
