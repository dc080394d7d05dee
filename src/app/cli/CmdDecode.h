#pragma once
// gatelog-cli decode: raw timer lines in, timing event lines and their events out.

#include <optional>

#include "app/cli/Cli.h"

class ITimer;

int CmdDecode(TCliContext& ctx);

// The timer model a crew names ("timy", "tdc", "Alge S4", …; --master for the Master
// variant, timerB for the Timer B copy). Unknown names are usage errors.
ITimer* ResolveTimer(const QString& model, bool master, bool timerB);
// A raw line in quotes, with control and non-ASCII characters as \xNN.
QString Quoted(const QString& s);
// The line a Quoted text stands for; nullopt when the text is not one.
std::optional<QString> Unquoted(QStringView quoted);
