#pragma once
// One race as the federations' XML files carry it: the race information, the forerunners of
// both runs and the racers. It is read from the national federation's NatFIS race file, or
// filled from the event and written back into one (merged: one gender's part of the file is
// rewritten, everything else in it stays as it was). The FIS results file is written from
// the same object.
//
// The object works on an XML document that its creator hands it and keeps nothing between
// uses: one object is one import or one export. Every racer entry is a private copy with its
// own run times. Main thread only (messages go through Prompt()).

#include <pugixml.hpp>

#include <QString>

#include <array>
#include <vector>

#include "common/Prompt.h"
#include "eventdata/Records.h"
#include "scoring/RaceEntries.h"
#include "scoring/xmlfiles/XMLDocument.h"
#include "scoring/xmlfiles/XMLResultsFile.h"

class TSkiRacerDB;
class TSkiRacerStream;

// The root element of a NatFIS race file.
inline constexpr const char* kNatFISRoot = "SST_USSA_FIS_Race";
// Names of officials and forerunners are fitted to this many characters.
inline constexpr int kNatFISNameWidth = 26;
// A NatFIS file holds at most this many racers per gender.
inline constexpr int kNatFISMaxRacers = 9999;

// Refuses a race that a NatFIS file cannot hold (EXMLSkiFile): one for both genders, a
// cross-country or a jump race.
void CheckNatFISRace(const TSkiRaceInfoRecord& race);

class TXMLSkiFile {
 public:
  explicit TXMLSkiFile(pugi::xml_document& doc);
  TXMLSkiFile(const TXMLSkiFile&) = delete;
  TXMLSkiFile& operator=(const TXMLSkiFile&) = delete;

  // ---- reading a NatFIS file

  // Reads the race of one gender: the race information, the forerunners of both runs and
  // the racers, each racer checked (start number 0..9999 and bib 1..99999, neither used
  // twice) and then given a bib and a start number where the file has none; the list ends
  // sorted by start number and numbered 1, 2, ... A file without that gender's part reads
  // nothing (GenderFound tells). EXMLSkiFile for a file that is not a NatFIS file and for a
  // racer in error; the object then holds the racers read before it.
  void LoadXMLFile(const QString& fileName, TGender gender);
  // The same over the file's text in memory (fileName names it in messages).
  void LoadXMLText(const QByteArray& text, const QString& fileName, TGender gender);
  bool GenderFound() const { return fGenderFound; }
  // What an import reports: the count of racers and of hidden ones, and the issues found
  // (no bib, no start number, numbers not consecutive), which make it a warning.
  QString ImportMessage() const;
  TMsgType ImportMessageType() const;

  // ---- writing a NatFIS file

  // Fills the object from the current race of the event (race information, forerunners of
  // both runs, every racer with deleted ones as hidden) and writes the FIS results file
  // destFile (results) or the NatFIS file destFile (merged into it when it exists).
  void SaveRaceData(const QString& destFile, TSkiRacerDB& event, bool results);
  void SaveRaceData(const QString& destFile, TSkiRacerStream& event, bool results);
  // Writes the object's race as the part of gender into destName, starting from the file
  // srcName when it exists (it must then be a NatFIS file), and shows what was written. The
  // racers of the other gender are left out. EXMLSkiFile before anything is written for a
  // race CheckNatFISRace refuses and for a srcName that is not a NatFIS file.
  void SaveXMLFile(const QString& srcName, const QString& destName, TGender gender);
  // Racers written by the last SaveXMLFile, and the hidden ones among them.
  int ExportedCount() const { return fExported; }
  int ExportedHiddenCount() const { return fExportedHidden; }
  QString ExportMessage() const;

  // ---- writing the FIS results file

  // True when the race lacks data the results file needs (a FIS level: a FIS race code of
  // four characters, the race's country and the TD's FIS number; a national race: a national
  // race code of five characters); the errors have then been shown.
  bool CheckResults() const;
  // Scores the race twice (the national penalty and, for a FIS level, the FIS penalty; the
  // places and race points of the race's own rules) and writes the results file destName,
  // then shows what was written. Returns false, having written nothing, when CheckResults
  // refused the race. EXMLSkiFile, before anything is written, for a race type without a
  // discipline code (kinder kombi, cross-country, jump) and for a racer without a place who
  // has no reason for it in any run of the race.
  bool SaveXMLResultsFile(const QString& destName);
  const TResultsSummary& ResultsSummary() const { return fResults; }

  // ---- the race held

  // Appends a copy of the racer with its own copy of the run times.
  void AddRacer(const TSkiRacerRecord& racer);
  // Forerunner slot index 0..9 of run 1..2 (a record without run times).
  TSkiRacerRecord GetForerunner(int index, int run) const;
  void SetForerunner(int index, int run, const TSkiRacerRecord& racer);
  // A copy of entry index 0..Count-1; its run times are the entry's own.
  TSkiRacerRecord GetRacerEntry(int index) const;
  // A copy of the first entry whose bib is exactly bib.
  TSkiRacerRecord GetSkiRacer(const QString& bib) const;
  int Count() const { return static_cast<int>(fSortList.size()); }
  int HiddenCount() const { return fHiddenCount; }
  const TFISRaceInfoRecord& RaceInfo() const { return fEntries.RaceInfo(); }
  void SetRaceInfo(const TFISRaceInfoRecord& info) { fEntries.RaceInfo() = info; }

 private:
  void Clear();
  void ReadGender(const QString& fileName, TGender gender);
  void ReadHeader(pugi::xml_node gender);
  void ReadOfficials(pugi::xml_node officials);
  void ReadRunData(pugi::xml_node runData, int run);
  void ReadFFactors(pugi::xml_node factors);
  void ReadComp(pugi::xml_node comp, const QString& fileName);
  void FillGaps(const QString& fileName);

  void WriteHeader(pugi::xml_node header) const;
  void WriteOfficials(pugi::xml_node officials) const;
  void WriteRunData(pugi::xml_node runData, int run) const;
  void WriteFFactors(pugi::xml_node factors, TGender gender) const;
  void WriteComp(pugi::xml_node comp, const TSkiRacerRecord& racer) const;

  void WriteResultsHeader(pugi::xml_node root) const;
  void WriteResultsRace(pugi::xml_node race, const TXMLPenalties& penalties);
  void WriteCourse(pugi::xml_node race, int run) const;

  pugi::xml_document& fXMLDocument;
  TRaceEntries fEntries;  // the race information and the entries' storage
  TRacerRefList fSortList;
  std::array<TForerunnerArray, kRecordRuns> fForerunners{};
  int fHiddenCount = 0;
  int fMaxBib = 0;
  int fMaxStartNum = 0;
  bool fNoBibNum = false;
  bool fNoStartNum = false;
  bool fRenumbered = false;
  bool fGenderFound = false;
  TGender fGender = Women;
  int fExported = 0;
  int fExportedHidden = 0;
  TResultsSummary fResults;
  std::vector<bool> fBibNumArray;    // bibs seen while reading, 0..99999
  std::vector<bool> fStartNumArray;  // start numbers seen while reading, 0..9999
};

// Writes the current race of the event into the federation file destFile: the NatFIS race
// file (merged), or the FIS results file when results is set. EXMLSkiFile for a blank file
// name and for one that is not a full path here (a link made on another computer).
void ExportRaceXML(const QString& destFile, TSkiRacerDB& event, bool results);
void ExportRaceXML(const QString& destFile, TSkiRacerStream& event, bool results);
// The FIS results file of the current race, and what it holds.
TResultsSummary ExportResultsXML(const QString& destFile, TSkiRacerDB& event);
