#pragma once
// gatelog-cli subcommands on event files: new, info, upgrade.

#include "app/cli/Cli.h"

int CmdNew(TCliContext& ctx);
int CmdInfo(TCliContext& ctx);
int CmdUpgrade(TCliContext& ctx);
