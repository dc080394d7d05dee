#pragma once
// gatelog-cli fisxml: a race's FIS results file, written from an event file that is only read.

#include "app/cli/Cli.h"

int CmdFisxml(TCliContext& ctx);
