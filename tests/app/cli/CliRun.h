#pragma once
// gatelog-cli run in-process for its tests: the exit code and what it printed.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

#include "app/cli/Cli.h"

struct TRun {
  int rc;
  QString out, err;
};

// With input, the operator types it on a terminal; without, nobody can answer.
inline TRun Cli(const QStringList& args, const std::optional<QString>& input = std::nullopt) {
  QString out, err, typed = input.value_or(QString());
  QTextStream o(&out), e(&err), in(&typed);
  const int rc = RunCli(args, o, e, input ? &in : nullptr);
  o.flush();
  e.flush();
  return {rc, out, err};
}
