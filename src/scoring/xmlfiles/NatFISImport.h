#pragma once
// Importing a race from the national federation's NatFIS race file into the current race of
// the event: the race information, the forerunners of both runs and the racers of the race's
// gender replace what the race held. The race information dialog and gatelog-cli share it.

#include <pugixml.hpp>

#include <QString>

#include <memory>

#include "eventdata/Records.h"
#include "scoring/xmlfiles/XMLSkiFile.h"

class TSkiRacerDB;
class TSkiRacerStream;

struct TNatFISImport {
  bool Imported = false;    // false: the operator did not confirm; nothing changed
  TFISWithForerunners Race;  // the race information and forerunners as stored
  int Racers = 0;            // racers imported, hidden ones included
  int Hidden = 0;
};

// The race information read from a NatFIS file as the event file keeps it: the file's "none"
// markers that the event file refuses become the values a new race gets (correction value 0,
// category adder 0, the race type's F value, the level's table maximum of seed points). The
// link becomes fileName; the automatic export flag and the race state stay those of current;
// the second-run order is Bibbo for a scored race, reverse by class otherwise.
TFISRaceInfoRecord ImportedRaceInfo(const TFISRaceInfoRecord& read, const TFISRaceInfoRecord& current,
                                    const QString& fileName);

// A NatFIS file read for a race and confirmed by the operator, not yet stored.
struct TNatFISRead {
  bool confirmed = false;  // false: the operator did not confirm
  QString fileName;
  std::unique_ptr<pugi::xml_document> doc;
  std::unique_ptr<TXMLSkiFile> file;
};

// Refuses first, before anything is read or asked (EXMLSkiFile): a race for both genders, a
// cross-country or jump race, a race past "before run 1", a file name that is blank, not a
// full path here or of no file. Then asks the operator to confirm the loss of the race's data
// (No: nothing more happens) and reads the race's gender from the file; a file without that
// gender is refused. Nothing is written.
TNatFISRead ReadNatFISImport(const TFISRaceInfoRecord& race, const QString& fileName);
// Stores what was read into the current race of the event (the race it was read for) in
// one transaction: the race information, the forerunners of both runs and the racers
// (hidden ones with start number 0, the others numbered 1, 2, ... in the file's order). A
// failure leaves the race as it was. After the commit the race information change is
// announced (the racers are not, one by one: the caller reloads them) and the import's
// summary is shown.
TNatFISImport StoreNatFISImport(TSkiRacerDB& event, const TNatFISRead& read);

// Both steps on the current race of the event.
TNatFISImport ImportNatFISRace(TSkiRacerDB& event, const QString& fileName);
// The same on the racer list handle, whose race information is read again afterwards.
TNatFISImport ImportNatFISRace(TSkiRacerStream& event, const QString& fileName);
