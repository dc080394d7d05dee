/*
 * Reads one run's timer-A and timer-B impulse logs for the missed event and fills the EET
 * worksheet from them in memory. FindEETMissingImpulse places the missing time in timer B's list.
 * FillInEETBibs then walks outward from that point and takes racers whose timer-B impulse has a
 * timer-A impulse of their own within 0.2 s. EETSampleRow turns each chosen bib into its System A
 * and System B texts. MakeEETSheet runs this sequence against the database: it reads the log,
 * looks up the racer for its gender and its other time, builds the header, settles the missed
 * System B text, picks the samples and fills their rows.
 */
#include "scoring/eet/EETFillIn.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>

#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/TimeClass.h"

namespace {

constexpr int64_t kSameImpulseMicros = 1'000;      // the missing time names an impulse closer than 1 ms
constexpr int64_t kPairedImpulseMicros = 200'000;  // timer A's impulse of a sample within 0.2 s

int64_t Micros(const TLoggedImpulse& i) {
  return TimeToMicros(i.tod);
}

// Whether the racer owns an impulse of the list strictly within margin of micros.
bool OwnsImpulseNear(const std::vector<TLoggedImpulse>& list, int racerID, int64_t micros, int64_t margin) {
  // The lower_bound call requires the list to be sorted ascending by time. The walk starts one
  // microsecond before the window, and the d > -margin test rejects the edge. Example with a
  // margin of 200000: around 10000000, an impulse at 9800000 gives d = -200000 and is rejected,
  // while one at 9800001 is accepted if its racerID matches.
  const TDateTime from = MicrosToTime(micros - margin - 1);
  auto it = std::lower_bound(list.begin(), list.end(), from,
                             [](const TLoggedImpulse& i, TDateTime t) { return i.tod < t; });
  for (; it != list.end(); ++it) {
    const int64_t d = Micros(*it) - micros;
    if (d >= margin) break;
    // Ownership is matched by racerID, not by bib.
    if (d > -margin && it->racerID == racerID) return true;
  }
  return false;
}

}  // namespace

TEETRunLog ReadEETRunLog(TSkiRacerDB& db, int run, TEETMissing missing) {
  TEETRunLog log;
  log.run = run;
  log.missing = missing;
  const TTimerDataEvent event = missing == TEETMissing::Start ? tdeStart : tdeFinish;
  db.GetLoggedImpulses(run, event, log.timerA, log.timerB);
  return log;
}

TDateTime EETRacerImpulse(const std::vector<TLoggedImpulse>& impulses, const QString& bib) {
  // The bib is normalized to the form stored in the log; an empty result never matches.
  const QString key = NormalizedBib(bib);
  if (key.isEmpty()) return NoTime;
  // Walks backwards so that the latest of a racer's impulses is returned, because the list is
  // ascending.
  for (auto it = impulses.rbegin(); it != impulses.rend(); ++it)
    if (it->bib == key) return it->tod;
  return NoTime;
}

int FindEETMissingImpulse(const TEETRunLog& log, TDateTime tod) {
  // Rejects negative times and NaN.
  if (!(tod >= 0)) return -1;
  const int64_t target = TimeToMicros(tod);
  int best = -1;
  // Starting at 1 ms means only impulses strictly closer than 1 ms qualify; because the comparison
  // is strict, an equal distance keeps the earlier index.
  int64_t bestDistance = kSameImpulseMicros;
  for (int i = 0; i < static_cast<int>(log.timerB.size()); ++i) {
    const int64_t d = std::llabs(Micros(log.timerB[i]) - target);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

QStringList FillInEETBibs(const TEETRunLog& log, const QString& missingToD, const QString& missedBib) {
  const QString text = missingToD.trimmed();
  // An unparsable text and a time with no match in timer B both give -1, so both raise.
  const int start = IsValidRunTime(text) ? FindEETMissingImpulse(log, StrToRunTime(text)) : -1;
  if (start < 0) throw EEET(TMsg::EETMissingNotInTimerB);

  QStringList bibs;
  // The missed racer is entered in advance so it is never sampled; the set also keeps a racer with
  // several impulses from being taken twice.
  QSet<QString> taken{NormalizedBib(missedBib)};
  const auto visit = [&](int i) {
    const TLoggedImpulse& b = log.timerB[i];
    if (b.bib.isEmpty() || taken.contains(b.bib)) return;
    if (!OwnsImpulseNear(log.timerA, b.racerID, Micros(b), kPairedImpulseMicros)) return;
    taken.insert(b.bib);
    bibs << b.bib;
  };
  // The backward walk includes the start impulse itself. Example: with start = 5, it visits 5, 4 …
  // 0, and only if fewer than kEETSamples were found does it go on with 6, 7 and so on.
  for (int i = start; i >= 0 && bibs.size() < kEETSamples; --i) visit(i);
  const int count = static_cast<int>(log.timerB.size());
  for (int i = start + 1; i < count && bibs.size() < kEETSamples; ++i) visit(i);
  return bibs;
}

TEETRow EETSampleRow(const TEETRunLog& log, const QString& bib, int precision, bool timerB) {
  TEETRow row;
  row.bib = bib.trimmed();
  const TDateTime a = EETRacerImpulse(log.timerA, bib);
  row.systemA = EETTimeText(a, precision);
  if (!timerB) return row;
  // A racer with several timer-B impulses is compared with the one that goes with its
  // timer-A impulse.
  const QString key = NormalizedBib(bib);
  TDateTime b = NoTime;
  // A value of -1 means no impulse has been found yet. Without a System A time every distance is
  // 0, so the <= comparison keeps the last match, which is the latest impulse; when two distances
  // are equal, the later impulse also wins.
  int64_t bestDistance = -1;
  for (const TLoggedImpulse& i : log.timerB) {
    if (key.isEmpty() || i.bib != key) continue;
    const int64_t d = a >= 0 ? std::llabs(Micros(i) - TimeToMicros(a)) : 0;
    if (bestDistance < 0 || d <= bestDistance) {
      b = i.tod;
      bestDistance = d;
    }
  }
  row.systemB = EETTimeText(b, precision);
  return row;
}

std::vector<TEETListEntry> EETMissingList(const TEETRunLog& log, const QString& missedBib, int precision) {
  const QString missed = NormalizedBib(missedBib);
  std::vector<TEETListEntry> list;
  list.reserve(log.timerB.size());
  for (const TLoggedImpulse& i : log.timerB) {
    TEETListEntry& e = list.emplace_back();
    e.time = EETTimeText(i.tod, precision);
    // An impulse without a bib keeps owner Nobody and an empty bib, but its time is still listed.
    if (i.bib.isEmpty()) continue;
    e.owner = !missed.isEmpty() && i.bib == missed ? TEETOwner::Missed : TEETOwner::Other;
    // Only other racers' entries carry a bib; an entry of the missed racer is marked by its owner
    // alone.
    if (e.owner == TEETOwner::Other) e.bib = i.bib;
  }
  return list;
}

std::optional<TDateTime> EETExistingToD(TSkiRacerDB& db, const QString& bib, int run, TEETMissing missing) {
  const std::optional<TSkiRacerRecord> racer = db.FindLiveRacer(bib);
  if (!racer) return std::nullopt;
  return EETExistingToD(*racer, run, missing);
}

TDateTime EETExistingToD(const TSkiRacerRecord& racer, int run, TEETMissing missing) {
  if (!racer.srRunTime) return NoTime;
  const TDateTime t =
      missing == TEETMissing::Start ? racer.srRunTime->FinishTOD()[run] : racer.srRunTime->StartTOD()[run];
  return t >= 0 ? t : NoTime;
}

TEETHeader EETHeaderOfRace(const TFISRaceInfoRecord& info, const QString& raceCode, int run,
                           TEETMissing missing, TGender racerGender) {
  TEETHeader h;
  h.date = info.friRaceInfo.riRaceDate;
  h.event = RaceTypeCode(info.friRaceInfo.riRaceType) + u' ' + raceCode.trimmed();
  h.gender = racerGender;
  h.run = run;
  h.chiefTC = EETChiefName(info.friChiefOfTandC.GetName());
  h.missing = missing;
  return h;
}

TEETMade MakeEETSheet(TSkiRacerDB& db, const TEETRequest& request) {
  const TEETRunLog log = ReadEETRunLog(db, request.run, request.missing);
  TEETMade made;
  TEETSheet& sheet = made.sheet;
  sheet.precision = request.precision;
  sheet.missedBib = request.bib.trimmed();

  // Both is kept when the bib is not a live racer of the race.
  TGender gender = Both;
  const std::optional<TSkiRacerRecord> racer = db.FindLiveRacer(request.bib);
  made.bibInRace = racer.has_value();
  if (racer) {
    gender = racer->srGender;
    const TDateTime existing = EETExistingToD(*racer, request.run, request.missing);
    // Zero stands for no other time; ComputeEETFigures computes a net time only when this value is
    // positive.
    sheet.existing = existing >= 0 ? existing : 0;
  }
  sheet.header = EETHeaderOfRace(db.FISRaceInfo(), db.RaceCode(), request.run, request.missing, gender);

  // A given time is used as typed, trimmed; it is validated only by FillInEETBibs below.
  if (request.missingToD) {
    sheet.missedSystemB = request.missingToD->trimmed();
  } else {
    const TDateTime own = EETRacerImpulse(log.timerB, request.bib);
    if (!(own >= 0)) {
      throw EEET(TMsg::EETCliNoTimerB, {sheet.missedBib, EETMissingName(request.missing), request.run});
    }
    sheet.missedSystemB = EETTimeText(own, request.precision);
  }
  // Runs before the normalization below, on the unnormalized text. It raises when the text is not
  // a timer-B time, so no sheet is returned in that case.
  const QStringList bibs = FillInEETBibs(log, sheet.missedSystemB, request.bib);
  if (const auto shown = NormalizeEETTime(sheet.missedSystemB, request.precision))
    sheet.missedSystemB = *shown;
  // FillInEETBibs returns at most kEETSamples bibs, so every index is in range; rows past the
  // count stay at their defaults.
  for (int i = 0; i < bibs.size(); ++i) sheet.samples[i] = EETSampleRow(log, bibs[i], request.precision);
  return made;
}
