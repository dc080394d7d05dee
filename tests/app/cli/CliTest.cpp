/*
 * Checks the command dispatcher: unknown commands and wrong argument counts exit with 2 and a
 * message, and help names every registered command.
 */
#include <gtest/gtest.h>

#include "CliRun.h"

TEST(Cli, UnknownCommandAndUsageErrorsExitTwo) {
  auto r = Cli({"frobnicate"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_TRUE(r.err.contains("unknown command")) << r.err.toStdString();
  r = Cli({"version", "extra"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_TRUE(r.err.contains("usage: gatelog-cli version"));
  EXPECT_EQ(Cli({}).rc, 2);
}

TEST(Cli, HelpListsEveryCommand) {
  auto r = Cli({"help"});
  EXPECT_EQ(r.rc, 0);
  for (const auto& c : CliCommands()) EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.name))) << c.name;
}
