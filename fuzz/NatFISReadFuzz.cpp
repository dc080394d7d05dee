// Any text read as a NatFIS race file: no crash; a file that is read leaves racers that an
// event can take (start numbers 1..Count in order, bibs 1..99999, no visible bib twice).
#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/Prompt.h"
#include "scoring/xmlfiles/XMLSkiFile.h"

namespace {

[[noreturn]] void Fail(const char* what, int index) {
  std::fprintf(stderr, "%s (racer %d)\n", what, index);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static TScriptedPrompt prompt;
  static TScopedPrompt scope(prompt);
  // The first byte picks the gender; the rest is the file.
  const TGender gender = data[0] % 2 == 0 ? Women : Men;
  const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  pugi::xml_document doc;
  TXMLSkiFile file(doc);
  try {
    file.LoadXMLText(text, QStringLiteral("fuzz.xml"), gender);
  } catch (const EGatelogError&) {
    return 0;
  }
  if (file.Count() > kNatFISMaxRacers || file.HiddenCount() > file.Count()) Fail("counts", -1);
  QSet<QString> visibleBibs;
  for (int i = 0; i < file.Count(); ++i) {
    const TSkiRacerRecord r = file.GetRacerEntry(i);
    if (r.srStartNumber != i + 1) Fail("start numbers not 1..Count", i);
    bool ok = false;
    const int bib = r.GetBib().toInt(&ok);
    if (!ok || bib < 1 || bib > 99999 || QString::number(bib) != r.GetBib()) Fail("bib", i);
    if (!r.srIsHidden && visibleBibs.contains(r.GetBib())) Fail("visible bib twice", i);
    if (!r.srIsHidden) visibleBibs.insert(r.GetBib());
    if (r.srGender != gender || !r.srRunTime) Fail("gender or run times", i);
  }
  return 0;
}
