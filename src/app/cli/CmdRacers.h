#pragma once
// gatelog-cli subcommands over the racer list of a race: listing it as the racer grid shows it
// in any of the grid's orders, and marking the losers of a dual round.

#include "app/cli/Cli.h"

// "racers FILE [--race ID] [--sort KEY [--descending]] [--seed N]": the grid's headers, then
// one tab-separated line per racer with the grid's cells. Reads only.
int CmdRacers(TCliContext& ctx);
// "marklosers FILE [--race ID] [--dry-run] [--yes]": per racer in start order "St #", bib and
// "advances", "DNQ", "tied", "skipped" or "unpaired", tab-separated.
int CmdMarkLosers(TCliContext& ctx);
