#pragma once
// gatelog-cli eet: the equivalent electronic time of a racer's missed start or finish, the
// sample racers filled in from timer B's log as the EET creator does; the worksheet's table
// and figures as text or JSON, and the printed worksheet as PDF. It only reads the event file.

#include "app/cli/Cli.h"

int CmdEET(TCliContext& ctx);
