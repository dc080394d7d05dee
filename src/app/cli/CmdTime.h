#pragma once
// gatelog-cli time: times a run of a race without a window, through the timing console's logic:
// the timer's lines from a port, or a capture replayed at full speed, go through the same
// filter, queue and dispatch as in the program, and every event is printed as it is written.

#include "app/cli/Cli.h"

int CmdTime(TCliContext& ctx);
