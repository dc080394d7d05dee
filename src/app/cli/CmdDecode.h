#pragma once
// gatelog-cli decode: raw timer lines in, timing event lines and their events out.

#include "app/cli/Cli.h"

int CmdDecode(TCliContext& ctx);
