#pragma once
// gatelog-cli live: the live-results server from the command line: the connection's state, an
// event's registration, a full update or one racer's run, the stand-in server's schema.

#include "app/cli/Cli.h"

int CmdLive(TCliContext& ctx);
