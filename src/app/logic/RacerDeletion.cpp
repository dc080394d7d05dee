/*
 * Deletes racers by bib and renumbers those left, in a single stream transaction. DeleteRacers
 * removes repeated bibs, takes a snapshot of the remaining racers with their start numbers, and
 * computes new numbers on a copy with Renumber. It then deletes the racers, writes only the
 * numbers that differ, moves the race back to waiting if needed, and commits. Any exception rolls
 * everything back and is rethrown. ConfirmRacerDeletion is the Yes/No question asked beforehand.
 */
#include "app/logic/RacerDeletion.h"

#include <QSet>

#include <algorithm>
#include <vector>

#include "common/Assert.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"

namespace {

// A remaining racer: the normalized bib and the start numbers per run, indexed by run - 1.
struct TEntry {
  QString bib;
  TStartNumbers numbers{};
};

// The racers of a run with a start number get 1, 2, ... in the order of their numbers; the
// list order decides between equal numbers.
void Renumber(std::vector<TEntry>& entries, int run) {
  std::vector<TEntry*> numbered;
  for (TEntry& e : entries) {
    // A number of 0 or less means none in that run; such entries are left untouched.
    if (e.numbers[run - 1] > 0) numbered.push_back(&e);
  }
  // Stable, so equal numbers keep list order; numbers 3, 0, 5, 3 become 1, 0, 3, 2.
  std::stable_sort(numbered.begin(), numbered.end(),
                   [run](const TEntry* a, const TEntry* b) { return a->numbers[run - 1] < b->numbers[run - 1]; });
  for (size_t i = 0; i < numbered.size(); ++i) numbered[i]->numbers[run - 1] = static_cast<SkierRange>(i + 1);
}

}  // namespace

bool ConfirmRacerDeletion(const QStringList& bibs) {
  const QString question = bibs.size() == 1 ? FormatMsg(TMsg::MwDeleteRacerPrompt, {bibs.first()})
                                            : MsgText(TMsg::MwDeleteRacersPrompt);
  return Prompt().Ask(TMsgType::Confirmation, question, TButtons::YesNo) == TAnswer::Yes;
}

TRacerDeletion DeleteRacers(TSkiRacerStream& stream, const QStringList& bibs) {
  GL_ASSERT(!stream.InTransaction());
  TRacerDeletion result;
  // An empty list opens no transaction and returns 0 deleted with the default state.
  if (bibs.isEmpty()) return result;
  QSet<QString> doomed;
  QStringList unique;
  for (const QString& bib : bibs) {
    // Bibs are compared normalized, so two spellings of one bib count once; unique keeps the order
    // in which bibs were first seen.
    const QString key = NormalizedBib(bib);
    if (doomed.contains(key)) continue;
    doomed.insert(key);
    unique << key;
  }

  // The racers left, in the list's order, with the numbers they have now.
  std::vector<TEntry> left;
  const int count = stream.NumberOfRacers();
  left.reserve(count);
  for (int i = 1; i <= count; ++i) {
    const TSkiRacerRecord racer = stream.GetRaceEntry(i);
    if (racer.srIsDeleted) continue;
    const QString bib = NormalizedBib(racer.GetBib());
    if (!doomed.contains(bib)) left.push_back({bib, racer.srStartNums});
  }
  // The copy is compared entry by entry with left, which has the same order, to find the changed
  // numbers.
  std::vector<TEntry> renumbered = left;
  Renumber(renumbered, 1);
  if (stream.RunNumber() == 2) Renumber(renumbered, 2);

  try {
    for (const QString& bib : unique) stream.DeleteSkiRacer(bib);  // the first opens the transaction
    for (size_t i = 0; i < left.size(); ++i) {
      // Only racers whose numbers changed are written.
      if (renumbered[i].numbers != left[i].numbers) stream.SetStartNums(left[i].bib, renumbered[i].numbers);
    }
    const TRaceState state = stream.RaceState();
    // NonDNSRacerCnt is read after the deletions, so it counts only the racers left.
    if (!IsLoadState(state) && stream.NonDNSRacerCnt() == 0) stream.SetRaceState(RunRaceState(state, 0));
    // Read before the commit, so the result holds the state that was committed.
    result.raceState = stream.RaceState();
    stream.DeleteCommit();
  } catch (...) {
    // Undoes deletions, numbers and state together, then passes the error on.
    stream.RollbackRaceInfo();
    throw;
  }
  result.deleted = static_cast<int>(unique.size());
  // Holds every remaining racer, including those whose numbers did not change.
  for (const TEntry& e : renumbered) result.startNumbers.insert(e.bib, e.numbers);
  return result;
}
