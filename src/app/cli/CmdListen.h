#pragma once
// gatelog-cli listen: the crew's cable check. Opens a timer's port with the model's settings
// and prints every timing event as the console would receive it.

#include "app/cli/Cli.h"

int CmdListen(TCliContext& ctx);
