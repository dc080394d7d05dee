#pragma once
// gatelog-cli excel: a race's racers written as one sheet of an .xlsx file, with a saved column
// list or the columns named, as the export dialog writes them. It only reads the event file and
// the settings.

#include "app/cli/Cli.h"

int CmdExcel(TCliContext& ctx);
