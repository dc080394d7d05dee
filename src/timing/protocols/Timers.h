#pragma once
// The process-wide list of timer models and the timer registry: which model is timer A and
// timer B, their ports, and the hooks the setup dialog and start-up use. Main thread only.

#include <QString>
#include <QStringList>

#include <vector>

#include "timing/protocols/TimerClass.h"

// Every listed timer, built on first use and kept until the process ends: for each model the
// primary object, then its Timer B copy; the two Master variants exist only as primaries.
const std::vector<ITimer*>& TimerList();

// The primary timer named by the "Timer" setting (default "Alge S4"); nullptr when no listed
// primary has that exact name.
ITimer* CurrentTimer();
// The Timer B copy named by the "Timer B" setting (default empty); nullptr when none.
ITimer* CurrentTimerB();
// The first listed timer with that name and IsSecondary() == secondary.
ITimer* FindTimer(const QString& name, bool secondary);
// The names of the primaries / of the Timer B copies, in list order.
QStringList TimerNames();
QStringList TimerBNames();

// The default timer A model.
QString DefaultTimerName();

// The timer A port: the "Timer Port" setting (default def), replaced by the setup dialog's
// temporary override when that is set, else by "Training" in training mode; trimmed.
QString GetTimerPort(const QString& def);
// The timer B port: "Timer B Port", replaced by the temporary Timer B override when set.
QString GetTimerBPort(const QString& def);
// The setup dialog's temporary port overrides (empty: none).
void SetTimerPortOverride(const QString& port);
void SetTimerBPortOverride(const QString& port);
// Training mode (the "-t" switch), set once at start-up.
void SetTimerTrainingMode(bool training);
bool TimerTrainingMode();
// The TCP port of the network training link ("GATELOG_TCP_PORT", 2100 with "-t"; -1: none),
// set once at start-up beside the training mode.
void SetTimerNetworkPort(int port);
int TimerNetworkPort();

// The setup dialog's port settings frames of the Timer A and Timer B pages (nullptr when the
// dialog is closed). The primary timers read their unsaved serial settings from the first,
// the Timer B copies from the second.
void SetTimerPortFrame(IPortSettingsFrame* frame);
void SetTimerBPortFrame(IPortSettingsFrame* frame);

// Makes every live line filter build its patterns again from its timer's current channel
// settings; the setup dialog calls it after channel or model changes.
void ResetTimerPatterns();

// The sub-millisecond digits of timer A's model (0 without one).
int TimerAMicroDigits();
// The precision of the configured timers: timer A's sub-millisecond digits or, when a timer B
// is configured, the larger of both models' (0 without a timer A).
int ConfiguredTimersMicroDigits();
// Makes the time texts show timer A's sub-millisecond digits (SetTimeMicroDigits). The
// process-wide setting belongs to the main thread: the console calls this when the timers are
// chosen or go on line; the reader threads never touch it.
void ApplyTimerMicroDigits();
