/*
 * Implements the console's queue list over a vector of TRacer: index-checked access, insertion,
 * removal and moves, linear lookups by bib, timer sequence, start number or key that give -1 when
 * nothing matches, and the run-1 snow-seed reordering. RestoreSnowSeeds puts back the leading snow
 * seeds that SortStartOrder moved to the front.
 */
#include "timing/console/RacerQueue.h"

#include <algorithm>

#include "common/Assert.h"

TRacer& TSortList::operator[](int i) {
  GL_ASSERT(i >= 0 && i < Count());
  return fItems[static_cast<size_t>(i)];
}

const TRacer& TSortList::operator[](int i) const {
  GL_ASSERT(i >= 0 && i < Count());
  return fItems[static_cast<size_t>(i)];
}

void TSortList::InsertNew(int index, const TRacer& item) {
  GL_ASSERT(index >= 0 && index <= Count());
  fItems.insert(fItems.begin() + index, item);
}

TRacer TSortList::Take(int i) {
  GL_ASSERT(i >= 0 && i < Count());
  // Moved out before the erase, so the returned entry keeps its contents.
  TRacer r = std::move(fItems[static_cast<size_t>(i)]);
  fItems.erase(fItems.begin() + i);
  return r;
}

void TSortList::Move(int from, int to) {
  GL_ASSERT(from >= 0 && from < Count() && to >= 0 && to < Count());
  if (from == to) return;
  // Take shifts later entries down by one, so inserting at to lands the entry at to in the new
  // order: Move(1, 3) on ABCDE takes B to give ACDE, then inserts at 3 to give ACDBE.
  TRacer r = Take(from);
  fItems.insert(fItems.begin() + to, std::move(r));
}

int TSortList::FindBibInQ(const QString& bib, bool forerunner) const {
  const QString key = bib.trimmed();
  int racerMatch = -1;
  for (int i = 0; i < Count(); ++i) {
    const TRacer& r = fItems[static_cast<size_t>(i)];
    // Entries hold their bibs trimmed.
    if (r.Bib.compare(key, Qt::CaseInsensitive) != 0) continue;
    // A racer entry met during a forerunner search is only remembered; a later racer match
    // overwrites it, so the last one is returned.
    if (r.Forerunner || !forerunner) return i;
    racerMatch = i;
  }
  return racerMatch;
}

int TSortList::FindSeqInQ(int seq) const {
  if (seq < 0) return -1;
  // Scans from the end so that the last entry with this number wins.
  for (int i = Count() - 1; i >= 0; --i) {
    if (fItems[static_cast<size_t>(i)].SequenceNum == seq) return i;
  }
  return -1;
}

int TSortList::FindStartInQ(int startNum) const {
  for (int i = 0; i < Count(); ++i) {
    if (fItems[static_cast<size_t>(i)].StartNum == startNum) return i;
  }
  return -1;
}

int TSortList::FindKey(uint64_t key) const {
  for (int i = 0; i < Count(); ++i) {
    if (fItems[static_cast<size_t>(i)].Key == key) return i;
  }
  return -1;
}

bool TSortList::AdjacentInQ(const QString& bib1, const QString& bib2) const {
  const int a = FindBibInQ(bib1, false);
  const int b = FindBibInQ(bib2, false);
  return a >= 0 && b >= 0 && std::abs(a - b) == 1;
}

void TSortList::RemoveForerunners() {
  // remove_if keeps the remaining entries in their relative order.
  fItems.erase(std::remove_if(fItems.begin(), fItems.end(), [](const TRacer& r) { return r.Forerunner; }),
               fItems.end());
}

void TSortList::SortStartOrder(bool snowSeedsFirst) {
  // Forerunners, then (run 1) snow seeds from the highest start number down, then the rest.
  const auto group = [snowSeedsFirst](const TRacer& r) {
    if (r.Forerunner) return 0;
    return snowSeedsFirst && r.IsSnowSeed ? 1 : 2;
  };
  // A stable sort keeps entries that compare equal, such as racers sharing a start number, in
  // their present order.
  std::stable_sort(fItems.begin(), fItems.end(), [&](const TRacer& a, const TRacer& b) {
    const int ga = group(a), gb = group(b);
    if (ga != gb) return ga < gb;
    if (ga == 0) return a.ForeIndex < b.ForeIndex;
    if (ga == 1) return a.StartNum > b.StartNum;
    return a.StartNum < b.StartNum;
  });
}

void TSortList::RestoreSnowSeeds() {
  int block = 0;
  while (block < Count() && (fItems[static_cast<size_t>(block)].IsSnowSeed ||
                             fItems[static_cast<size_t>(block)].Forerunner)) {
    ++block;
  }
  // Walks the block backwards and stops at the first forerunner met from its end.
  for (int i = block - 1; i >= 0 && fItems[static_cast<size_t>(i)].IsSnowSeed; --i) {
    const int own = fItems[static_cast<size_t>(i)].StartNum;
    // Example: [7, 5, 1, 2, 6, 8] with seeds 7 and 5 gives block 2; 5 finds j = 3 (the 2) and
    // becomes [7, 1, 2, 5, 6, 8]; 7 then finds j = 4 (the 6) and ends as [1, 2, 5, 6, 7, 8].
    int j = Count() - 1;
    while (j >= 0 && fItems[static_cast<size_t>(j)].StartNum > own) --j;
    // Reaching himself first means nobody behind him belongs before him.
    if (j <= i) continue;
    TRacer r = Take(i);
    fItems.insert(fItems.begin() + j, std::move(r));  // j is one less after the take
  }
}
