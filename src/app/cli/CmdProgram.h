#pragma once
// gatelog-cli subcommands about the desktop program: where it keeps its files, and the
// sample event.

#include "app/cli/Cli.h"

// "paths": the data folder, the settings file and the most recent event file.
int CmdPaths(TCliContext& ctx);
// "demo FILE [--races N] [--racers N] [--template BLANK]": writes the sample event into a new
// event file.
int CmdDemo(TCliContext& ctx);
