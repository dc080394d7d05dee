#include <gtest/gtest.h>

#include "app/cli/Cli.h"

namespace {

struct TRun {
  int rc;
  QString out, err;
};

TRun RunCliCapture(const QStringList& args) {
  QString out, err;
  QTextStream o(&out), e(&err);
  const int rc = RunCli(args, o, e);
  o.flush();
  e.flush();
  return {rc, out, err};
}

}  // namespace

TEST(Cli, UnknownCommandAndUsageErrorsExitTwo) {
  auto r = RunCliCapture({"frobnicate"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_TRUE(r.err.contains("unknown command")) << r.err.toStdString();
  r = RunCliCapture({"version", "extra"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_TRUE(r.err.contains("usage: gatelog-cli version"));
  EXPECT_EQ(RunCliCapture({}).rc, 2);
}

TEST(Cli, HelpListsEveryCommand) {
  auto r = RunCliCapture({"help"});
  EXPECT_EQ(r.rc, 0);
  for (const auto& c : CliCommands()) EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.name))) << c.name;
}
