/*
 * Checks the event-line layer between a timer filter and the rest of the program. DecodeEventLine
 * turns an event line into a TTimingEvent and IsTimingEventLine checks the line's grammar.
 * DispatchEventLine calls the matching handler and appends times to optional start and finish
 * lists. TFieldLengths gives the expected width of the start/finish time and of the split time, so
 * the same text can be valid under one pair of lengths and not under another. Error lines and
 * unreadable lines go to the prompt, not to a handler.
 */
#include <gtest/gtest.h>

#include "common/Messages.h"
#include "common/Prompt.h"
#include "timing/protocols/EventLine.h"

namespace {

using K = TTimingEventKind;

const TFieldLengths kTdCMaster{13, 11};  // time of day with four decimals, net splits
// Twelve-character times, for example "10:00:01.234", for both start/finish and split fields.
const TFieldLengths kS4{12, 12};

// One row of the decode table. Sequence -1 means the line carries no racer number.
struct TDecodeCase {
  QString line;
  TFieldLengths lengths;
  K kind;
  QString time;
  int splitNum;
  int sequence;
};

}  // namespace

TEST(Dispatch, DecodeTable) {
  // Rows cover these cases. A blank number field gives sequence -1, and 00000 gives 0. "TA" with a
  // number is DNF, and without one it is Dropped. False-event codes with a blank or non-digit
  // number are Dropped. Split numbers outside 1..5 are Unknown. An empty line is None.
  const std::vector<TDecodeCase> cases = {
      {"SZ 00012 10:00:01.2340", kTdCMaster, K::Start, "10:00:01.2340", 0, 12},
      {"SZ       10:00:01.234", kS4, K::Start, "10:00:01.234", 0, -1},
      {"ZZ 00000 10:00:59.1230", kTdCMaster, K::Finish, "10:00:59.1230", 0, 0},
      {"S2 00012 00:00:30.12", kTdCMaster, K::Split, "00:00:30.12", 2, 12},
      {"S5       10:00:30.123", kS4, K::Split, "10:00:30.123", 5, -1},
      {"TA 00012 ", kTdCMaster, K::DNF, "", 0, 12},
      {"TA       ", kS4, K::Dropped, "", 0, -1},
      {"FS 00012", kTdCMaster, K::FalseStart, "", 0, 12},
      {"FF 00007", kTdCMaster, K::FalseFinish, "", 0, 7},
      {"F3 00012", kTdCMaster, K::FalseSplit, "", 3, 12},
      {"FS ", kTdCMaster, K::Dropped, "", 0, -1},
      {"F1 ab", kTdCMaster, K::Dropped, "", 1, -1},
      {"S6 00012 10:00:30.123", kS4, K::Unknown, "", 0, -1},
      {"S0 00012 10:00:30.123", kS4, K::Unknown, "", 0, -1},
      {"F6 00012", kS4, K::Unknown, "", 0, -1},
      {"hello", kS4, K::Unknown, "", 0, -1},
      {"", kS4, K::None, "", 0, -1},
  };
  for (const TDecodeCase& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    const TTimingEvent e = DecodeEventLine(c.line, c.lengths);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.time, c.time);
    EXPECT_EQ(e.splitNum, c.splitNum);
    // For Unknown and None lines, sequence is not checked, so its value for them is not part of
    // what the decoder promises.
    if (c.kind != K::Unknown && c.kind != K::None) {
      EXPECT_EQ(e.sequence, c.sequence);
    }
  }
}

// An error line carries a model's message; none of them may be taken for an event.
TEST(Dispatch, EveryFilterMessageIsAnError) {
  // Each model's invalid-time message, prefixed with "ERR: ", must decode as Error with the
  // message text unchanged.
  for (TMsg id :
       {TMsg::InvalidTimeComet, TMsg::InvalidTimeS3, TMsg::InvalidTimeS4, TMsg::InvalidTimeTdC101,
        TMsg::InvalidTimeTdC1, TMsg::InvalidTimeTdC5, TMsg::InvalidTimeTimy, TMsg::InvalidTimeMicrogate}) {
    SCOPED_TRACE(MsgName(id));
    const TTimingEvent e = DecodeEventLine("ERR: " + MsgText(id), kS4);
    EXPECT_EQ(e.kind, K::Error);
    EXPECT_EQ(e.message, MsgText(id));
  }
  // Whatever words a message holds.
  EXPECT_EQ(DecodeEventLine("ERR: TA 00012 SZ ", kS4).kind, K::Error);
  // "ERR: " is found anywhere in the line, not just at its start, and the message is what follows
  // it.
  const TTimingEvent inside = DecodeEventLine("x ERR: y", kS4);
  EXPECT_EQ(inside.kind, K::Error);
  EXPECT_EQ(inside.message, "y");
}

TEST(Dispatch, RaisesTheHandlersAndFillsTheTimeLists) {
  QStringList calls;
  TTimingEventHandlers h;
  // Each handler records its call as text, so the order and the arguments can be compared in one
  // assertion.
  h.OnSerialStart = [&](const QString& t, int s) { calls << QStringLiteral("start %1 %2").arg(t).arg(s); };
  h.OnSerialFinish = [&](const QString& t, int s) { calls << QStringLiteral("finish %1 %2").arg(t).arg(s); };
  h.OnSerialSplit = [&](const QString& t, int n, int s) {
    calls << QStringLiteral("split %1 %2 %3").arg(n).arg(t).arg(s);
  };
  h.OnSerialDNF = [&](int s) { calls << QStringLiteral("dnf %1").arg(s); };
  h.OnSerialFalseStart = [&](int s) { calls << QStringLiteral("fs %1").arg(s); };
  h.OnSerialFalseFinish = [&](int s) { calls << QStringLiteral("ff %1").arg(s); };
  h.OnSerialFalseSplit = [&](const QString& t, int n, int s) {
    calls << QStringLiteral("fsplit %1 [%2] %3").arg(n).arg(t).arg(s);
  };
  QStringList starts, finishes;
  // The scripted prompt, installed for this scope, logs messages instead of showing them. Its log
  // must stay empty while every line is a valid event.
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);

  // The dropped "TA       ", the numberless "F2      " and the empty line raise no handler, so
  // these ten lines give seven calls. The false split passes an empty time.
  for (const char* line : {"SZ 00012 10:00:01.2340", "S1 00012 00:00:30.12", "ZZ 00012 10:00:59.1230",
                           "TA 00013 ", "TA       ", "FS 00014", "FF 00015", "F2 00016", "F2      ", ""})
    DispatchEventLine(line, kTdCMaster, h, &starts, &finishes);
  EXPECT_EQ(calls, QStringList({"start 10:00:01.2340 12", "split 1 00:00:30.12 12", "finish 10:00:59.1230 12",
                                "dnf 13", "fs 14", "ff 15", "fsplit 2 [] 16"}));
  // Only start and finish times are appended to the lists; split times are not.
  EXPECT_EQ(starts, QStringList({"10:00:01.2340"}));
  EXPECT_EQ(finishes, QStringList({"10:00:59.1230"}));
  EXPECT_TRUE(prompt.Log().empty());

  // The ERR line is logged as an Error with its message. "K1 junk", dispatched without lists, is
  // logged with the fixed unknown-string text. Neither raises a handler, so calls stays at seven.
  DispatchEventLine("ERR: " + MsgText(TMsg::InvalidTimeTimy), kTdCMaster, h, &starts, &finishes);
  DispatchEventLine("K1 junk", kTdCMaster, h);
  ASSERT_EQ(prompt.Log().size(), 2u);
  EXPECT_EQ(prompt.Log()[0].type, TMsgType::Error);
  EXPECT_EQ(prompt.Log()[0].text, MsgText(TMsg::InvalidTimeTimy));
  EXPECT_EQ(prompt.Log()[1].text, "Unknown string returned from filter.");
  EXPECT_EQ(calls.size(), 7);

  // Without handlers or lists nothing happens and nothing fails.
  DispatchEventLine("SZ 00012 10:00:01.2340", kTdCMaster, TTimingEventHandlers{});
}

// Grammar under 13-character times. The blank number field is exactly five blanks, and a
// false-event line ends right after its five digits. A DNF line keeps its trailing blank, and
// "ERR: " needs text after it.
TEST(Dispatch, EventLineGrammar) {
  const TFieldLengths timy{13, 13};
  for (const char* good : {"SZ       10:00:01.2340", "ZZ 00012 10:00:01.2340", "S5 00012 10:00:01.2340",
                           "TA       ", "TA 00012 ", "FS 00012", "FF 00000", "F1 00012", "ERR: text"})
    EXPECT_TRUE(IsTimingEventLine(good, timy)) << good;
  for (const char* bad :
       {"", "SZ       10:00:01.234", "SZ 0012  10:00:01.2340", "SZ       10:00:01.23x0",
        "S6 00012 10:00:01.2340", "TA 00012", "FS      ", "FS 0001", "F1 00012 ", "ERR: ", "XX 00012"})
    EXPECT_FALSE(IsTimingEventLine(bad, timy)) << bad;
  // The split time is checked against the second length, 11 here, so a two-decimal net split is
  // valid.
  EXPECT_TRUE(IsTimingEventLine("S1 00012 00:00:30.12", kTdCMaster));
}
