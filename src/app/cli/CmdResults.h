#pragma once
// gatelog-cli results: one race of an event file scored as the printed results score it.

#include "app/cli/Cli.h"

int CmdResults(TCliContext& ctx);
