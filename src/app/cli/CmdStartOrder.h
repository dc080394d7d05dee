#pragma once
// gatelog-cli startorder: the Assign command of the main window without the window.

#include "app/cli/Cli.h"

// "startorder FILE --run 1|2 [--race ID] [--seed N] [--dry-run] [--yes] [--json]", for run 1
// "[--randomize] [--by-class | --top-seed N] [--bibs FIRST [--exclude LIST]] [--snow-seed K]",
// for run 2 "[--order as-displayed|reverse|reverse-by-class|bibbo] [--bibbo N] [--qualifiers N]".
// The racers are taken in the run's current start order. The values are checked as the
// dialog's fields are; the confirmation and the questions go to the terminal (or --yes). Prints
// "race ID run R seed N", then per racer in the new order: start number, bib, name, seed
// points, run-1 result and "snow" or "DNQ", tab-separated; --json prints one JSON object.
int CmdStartOrder(TCliContext& ctx);
