#pragma once
// gatelog-cli points: the points lists of the points folder, the federation's server or a
// folder; download, install and the combined gender file.

#include "app/cli/Cli.h"

int CmdPoints(TCliContext& ctx);
