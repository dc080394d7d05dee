#pragma once
// gatelog-cli natfis: a race of an event file exchanged with the federation's NatFIS race
// file, imported into the race or exported (merged) into the NatFIS file.

#include "app/cli/Cli.h"

int CmdNatfis(TCliContext& ctx);
