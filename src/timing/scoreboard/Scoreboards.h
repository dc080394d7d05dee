#pragma once
// The process-wide list of scoreboard models, the current model and the scoreboard port.
// Main thread only.

#include <QString>
#include <QStringList>

#include <vector>

#include "timing/scoreboard/ScoreBdClass.h"

// "Alge GAZ" and "Alge D-Line", built on first use and kept until the process ends.
const std::vector<IScoreBoard*>& ScoreboardList();

// The model named by the "Scoreboard" setting (exact name); nullptr when none has that name.
IScoreBoard* CurrentScoreboard();
// The model names in list order.
QStringList ScoreboardNames();
IScoreBoard* FindScoreboard(const QString& name);

// The suffix that marks a scoreboard port shared with the timer ("COM1 Shared").
extern const QString kSharedSuffix;

// The "Scoreboard Port" setting (default def), replaced by the setup dialog's temporary
// override when that is set; stripShared removes every " Shared"; "None" (any case) gives def.
QString GetScoreboardPort(const QString& def, bool stripShared);
// The setup dialog sets the override while it tests a scoreboard port (empty: none); the
// rank is shown on the board meanwhile.
void SetScoreboardPortOverride(const QString& port);
QString ScoreboardPortOverride();

// The setup dialog's port settings frame of the scoreboard (nullptr when the dialog is closed).
void SetScoreboardPortFrame(IPortSettingsFrame* frame);
