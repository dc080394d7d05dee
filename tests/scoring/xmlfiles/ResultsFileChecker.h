/*
 * Checks the bytes of a FIS results file against a hand-written element tree and collects every
 * problem as a "path: what" text instead of stopping at the first. Check parses with pugixml,
 * requires the byte-exact declaration and a single Fisresults root, then walks Raceheader through
 * Header and AL_race through Race. Sequence checks the order and counts of an element's children.
 * Text, Int, Matches, TwoDecimals, TimeText, OneOf and Attribute check leaf values, and all report
 * through Problem. Header must run before Race, because Race reads the discipline Header stored;
 * Race counts the Course elements before it checks results against that number of runs.
 */
#pragma once
// A checker of FIS results files. The federation publishes its alpine results protocol
// without a schema, so this one is written from the tree the file must have: every element
// in its place and order, the required ones present, nothing unknown, and the values in their
// forms (season and date numbers, start times "h:mm", penalties and race points with two
// decimals and ".", run and total times as the program's time texts with a total that is the
// sum of the runs, the status words, ranks in standard competition order from 1, runs 1 or 2,
// gender letters, discipline and category codes). Every test that writes a results file runs
// it on the bytes written.

#include <pugixml.hpp>

#include <QByteArray>
#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace results_check {

// One entry of an element's children: the name, how often it may come in a row (max -1: any).
struct TChild {
  // Element name compared with the node's name.
  const char* name;
  // Fewest elements of this name in a row; below it, the element is reported missing or out of
  // order.
  int min = 1;
  // Most elements taken in a row; -1 for no limit. With both limits at 1 the element must appear
  // exactly once.
  int max = 1;
};
// An element that may be absent or appear once.
constexpr TChild Optional(const char* name) {
  return {name, 0, 1};
}
// An element that may appear any number of times, including none.
constexpr TChild Any(const char* name) {
  return {name, 0, -1};
}

class TResultsChecker {
 public:
  // Returns an empty list when the bytes pass; a checker can be reused because each call starts
  // with an empty list.
  QStringList Check(const QByteArray& bytes) {
    fProblems.clear();
    // The declaration must be exactly these bytes, ending in CRLF. A different or missing one is
    // recorded, but parsing still goes on.
    const QByteArray declaration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    if (!bytes.startsWith(declaration)) Problem(QStringLiteral("file"), QStringLiteral("no UTF-8 declaration first"));
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    // Without a parsed tree nothing else can be checked, so only the parse error is returned.
    if (!parsed) {
      Problem(QStringLiteral("file"), QStringLiteral("does not parse: ") + QString::fromUtf8(parsed.description()));
      return fProblems;
    }
    // Counts the element nodes at the top, so two roots are caught even though document_element
    // would only return the first.
    int elements = 0;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) elements += n.type() == pugi::node_element;
    const pugi::xml_node root = doc.document_element();
    if (elements != 1 || QLatin1String(root.name()) != QLatin1String("Fisresults")) {
      Problem(QStringLiteral("file"), QStringLiteral("the one top element is not Fisresults"));
      return fProblems;
    }
    // If Raceheader or AL_race is missing or misplaced, the walkers stop here instead of piling up
    // problems on absent nodes.
    if (!Sequence(root, {{"Raceheader"}, {"AL_race"}})) return fProblems;
    Header(root.child("Raceheader"));
    Race(root.child("AL_race"));
    return fProblems;
  }

 private:
  // Adds one problem in the form "path: what".
  void Problem(const QString& where, const QString& what) { fProblems << where + QStringLiteral(": ") + what; }

  // Builds the path from the node up to the root and adds [n] only when siblings share the name.
  // For example, the Season element gives "Fisresults/Raceheader/Season", while the second of
  // several Jury elements gives ".../Jury[2]".
  static QString Where(pugi::xml_node e) {
    QString path;
    // The loop ends at the document node, whose type is not node_element.
    for (pugi::xml_node n = e; n && n.type() == pugi::node_element; n = n.parent()) {
      QString step = QString::fromUtf8(n.name());
      int index = 1;
      for (pugi::xml_node s = n.previous_sibling(n.name()); s; s = s.previous_sibling(n.name())) ++index;
      if (index > 1 || n.next_sibling(n.name())) step += QStringLiteral("[%1]").arg(index);
      path = path.isEmpty() ? step : step + u'/' + path;
    }
    return path;
  }

  // The children of e are the elements expected, in that order, each as often as its entry
  // allows; no text beside them. False when they are not.
  bool Sequence(pugi::xml_node e, std::initializer_list<TChild> expected) {
    // Remembered so the return value tells whether this call, not an earlier one, found a problem.
    const int before = static_cast<int>(fProblems.size());
    // Starts from the first child of any kind, so a text node halts the element matching and is
    // reported as text below.
    pugi::xml_node c = e.first_child();
    for (const TChild& t : expected) {
      int n = 0;
      // Matching is greedy: it takes same-named elements until the name changes or max is reached.
      // One misplaced element can therefore make every later expected entry "missing" and leave
      // the rest "unexpected". Swapping Codex and NAT_code shows this.
      while (c && c.type() == pugi::node_element && QLatin1String(c.name()) == QLatin1String(t.name) &&
             (t.max < 0 || n < t.max)) {
        ++n;
        c = c.next_sibling();
      }
      // An entry with min 0, such as Optional or Any, never reports a missing element.
      if (n < t.min) Problem(Where(e), QStringLiteral("%1 missing or out of order").arg(QLatin1String(t.name)));
    }
    // Everything after the last expected entry is extra, whether an element such as a second Gate
    // or stray text.
    for (; c; c = c.next_sibling()) {
      Problem(Where(e), c.type() == pugi::node_element ? QStringLiteral("unexpected %1").arg(QLatin1String(c.name()))
                                                        : QStringLiteral("text among the elements"));
    }
    // True only when this call added no problem.
    return static_cast<int>(fProblems.size()) == before;
  }

  // The text of a leaf element (no children but its text).
  QString Text(pugi::xml_node e) {
    // Any child other than plain character data, whether an element, comment or CDATA, makes the
    // leaf a problem, but its text is still returned.
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_pcdata) Problem(Where(e), QStringLiteral("holds more than a text"));
    }
    // For a null node, pugixml's text().get() gives an empty string, so absent optional elements
    // read as "".
    return QString::fromUtf8(e.text().get());
  }

  void Matches(pugi::xml_node e, const QRegularExpression& form, const char* what) {
    // An absent element passes; whether it must be present is decided by Sequence, not here.
    if (!e) return;
    const QString t = Text(e);
    if (!form.match(t).hasMatch()) Problem(Where(e), QStringLiteral("\"%1\" is not %2").arg(t, QLatin1String(what)));
  }

  // Absent gives nullopt with no problem; text that is not a whole number gives nullopt and a
  // problem. Callers check further rules only when a number came back.
  std::optional<int> Int(pugi::xml_node e) {
    if (!e) return std::nullopt;
    // An optional minus sign followed by digits only; blanks, "+" or decimals fail.
    static const QRegularExpression form(QStringLiteral("^-?\\d+$"));
    const QString t = Text(e);
    if (!form.match(t).hasMatch()) {
      Problem(Where(e), QStringLiteral("\"%1\" is not a whole number").arg(t));
      return std::nullopt;
    }
    return t.toInt();
  }

  // Exact, case-sensitive membership; the message lists the allowed values separated by spaces.
  void OneOf(pugi::xml_node e, const QString& value, const QStringList& allowed, const char* what) {
    if (!allowed.contains(value)) Problem(Where(e), QStringLiteral("%1 \"%2\" is not one of %3").arg(QLatin1String(what), value, allowed.join(u' ')));
  }

  // A missing attribute is one problem; a present attribute is checked with OneOf under the
  // attribute's name.
  void Attribute(pugi::xml_node e, const char* name, const QStringList& allowed) {
    const pugi::xml_attribute a = e.attribute(name);
    if (!a) {
      Problem(Where(e), QStringLiteral("no attribute %1").arg(QLatin1String(name)));
      return;
    }
    OneOf(e, QString::fromUtf8(a.value()), allowed, name);
  }

  void TwoDecimals(pugi::xml_node e) {
    // Requires exactly two decimals and a point: "8.28" and "-5.00" pass, "8.3" and "64,53" fail.
    static const QRegularExpression form(QStringLiteral("^-?\\d+\\.\\d\\d$"));
    Matches(e, form, "a number with two decimals and \".\"");
  }

  // Hundredths of a time text ("5.12", "1:05.12", "1:02:03.45"); none when it is no such text.
  std::optional<int64_t> TimeText(pugi::xml_node e) {
    // Absent gives nullopt with no problem, like Int.
    if (!e) return std::nullopt;
    // Three forms: h:mm:ss.hh, m:ss.hh with minutes up to 59, and s.hh with seconds up to 59. So
    // 60 seconds must be written "1:00.00".
    static const QRegularExpression form(
        QStringLiteral("^(?:(\\d+):([0-5]\\d):([0-5]\\d)|([1-5]?\\d):([0-5]\\d)|([1-5]?\\d))\\.(\\d\\d)$"));
    const QString t = Text(e);
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch()) {
      Problem(Where(e), QStringLiteral("\"%1\" is not a time text").arg(t));
      return std::nullopt;
    }
    // Groups that did not take part in the match count as 0, so one sum covers all three forms.
    const auto n = [&m](int i) { return m.captured(i).isEmpty() ? int64_t{0} : m.captured(i).toLongLong(); };
    // "1:05.12" fills groups 4 and 5, giving 65 seconds and 6512 hundredths. "1:02:03.45" gives
    // 3600 + 120 + 3 = 3723 seconds and 372345 hundredths.
    const int64_t seconds = n(1) * 3600 + (n(2) + n(4)) * 60 + n(3) + n(5) + n(6);
    return seconds * 100 + n(7);
  }

  // Attributes are checked before the children, so they are reported even when the children are
  // out of order.
  void Header(pugi::xml_node h) {
    Attribute(h, "Sector", {QStringLiteral("AL")});
    Attribute(h, "Gender", {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("B")});
    // If the child order is wrong, the value checks are skipped, because children might not be
    // where child() finds them.
    if (!Sequence(h, {{"Season"}, {"Codex"}, {"NAT_code"}, {"Nation"}, {"Discipline"}, {"Category"}, {"Racedate"},
                      Optional("Eventname"), Optional("Place"), Optional("Clubname"), {"TD"}}))
      return;
    const pugi::xml_node date = h.child("Racedate");
    // The date is checked only when Day, Month and Year are in order, and the season only when all
    // three read as numbers.
    if (Sequence(date, {{"Day"}, {"Month"}, {"Year"}})) {
      const auto day = Int(date.child("Day")), month = Int(date.child("Month")), year = Int(date.child("Year"));
      const auto season = Int(h.child("Season"));
      if (day && month && year) {
        // QDate rejects impossible dates, such as month 13; a year before 1900 is rejected as
        // well.
        if (!QDate(*year, *month, *day).isValid() || *year < 1900) Problem(Where(date), QStringLiteral("not a date"));
        // A month after June belongs to the next season: month 7 of year Y gives season Y + 1,
        // month 1 gives Y.
        if (season && *season != *year + (*month > 6 ? 1 : 0))
          Problem(Where(h.child("Season")), QStringLiteral("%1 is not the season of the race date").arg(*season));
      }
    }
    // These three only have to be plain leaves; their text is not compared.
    Text(h.child("Codex"));
    Text(h.child("NAT_code"));
    Text(h.child("Nation"));
    // Stored for Race, which needs it to know whether the jury must include an assistant referee.
    fDiscipline = Text(h.child("Discipline"));
    OneOf(h.child("Discipline"), fDiscipline, {"DH", "GS", "SL", "SG", "SC"}, "Discipline");
    OneOf(h.child("Category"), Text(h.child("Category")), {"NAT", "WC", "NAC", "NC", "UNI", "FIS", "ENL", "NON"},
          "Category");
    // The TD must carry Function "Delegate"; its children are only checked as leaves.
    const pugi::xml_node td = h.child("TD");
    Attribute(td, "Function", {QStringLiteral("Delegate")});
    if (Sequence(td, {{"Tdnumber"}, {"Tdlastname"}, Optional("Tdfirstname"), Optional("Tdnation"), {"NAT_tdnum"}})) {
      for (pugi::xml_node c : td.children()) Text(c);
    }
  }

  void Race(pugi::xml_node race) {
    // The speed events: downhill, super-G and the alpine combined.
    const bool speed = fDiscipline == QLatin1String("DH") || fDiscipline == QLatin1String("SG") ||
                       fDiscipline == QLatin1String("SC");
    // A race has 7 or 8 Jury elements and 1 or 2 Course elements, then the info and the two result
    // lists, each exactly once.
    if (!Sequence(race, {{"Jury", 7, 8}, {"Course", 1, 2}, {"AL_raceinfo"}, {"AL_classified"}, {"AL_notclassified"}}))
      return;
    QStringList functions;
    // Function attributes are collected in document order; a Jury without one adds "" and so
    // cannot match the list.
    for (pugi::xml_node j = race.child("Jury"); j; j = j.next_sibling("Jury")) {
      functions << QString::fromUtf8(j.attribute("Function").value());
      if (Sequence(j, {{"Jurylastname"}, Optional("Juryfirstname"), Optional("Jurynation"), {"NAT_num"}})) {
        for (pugi::xml_node c : j.children()) Text(c);
      }
    }
    // The functions must come in exactly this order; a speed event inserts Assistantreferee after
    // Referee, making eight.
    QStringList expected{"ChiefRace", "Referee", "ChiefCourse", "Startreferee", "Finishreferee", "Raceadmin", "ChiefTiming"};
    if (speed) expected.insert(2, QStringLiteral("Assistantreferee"));
    if (functions != expected) Problem(Where(race), QStringLiteral("jury functions %1").arg(functions.join(u' ')));

    // fRuns ends as the number of Course elements; each Course is checked against its own 1-based
    // number.
    fRuns = 0;
    for (pugi::xml_node c = race.child("Course"); c; c = c.next_sibling("Course")) Course(c, ++fRuns);
    RaceInfo(race.child("AL_raceinfo"));

    const pugi::xml_node classified = race.child("AL_classified");
    // AL_classified may only hold AL_ranked, possibly none.
    if (Sequence(classified, {Any("AL_ranked")})) {
      int position = 0, previous = 0;
      for (pugi::xml_node r = classified.child("AL_ranked"); r; r = r.next_sibling("AL_ranked")) {
        ++position;
        Attribute(r, "Status", {QStringLiteral("QLF")});
        if (!Sequence(r, {{"Rank"}, Optional("Bib"), {"Competitor"}, {"AL_result"}})) continue;
        // Standard competition ranking: a tie keeps the rank before it, the next rank is the
        // position (1, 2, 2, 4).
        const auto rank = Int(r.child("Rank"));
        // For ranks 1, 2, 2, 4: position 3 passes because its rank equals the previous 2, and
        // position 4 passes because rank equals position. Rank 0 at position 1 fails, because
        // previous is still 0 there.
        if (rank && !(*rank == position || (*rank == previous && previous > 0)))
          Problem(Where(r), QStringLiteral("rank %1 at position %2 after rank %3").arg(*rank).arg(position).arg(previous));
        // A tie is judged against the rank actually written before it, not against the position.
        if (rank) previous = *rank;
        Competitor(r);
        const pugi::xml_node result = r.child("AL_result");
        // Timerun2 is required when there are two courses and not allowed with one. A stray
        // Timerun2 in a one-run race then shows up as Totaltime missing.
        if (!Sequence(result, {{"Timerun1"}, {"Timerun2", fRuns == 2 ? 1 : 0, fRuns == 2 ? 1 : 0}, {"Totaltime"},
                               {"Racepoints"}}))
          continue;
        const auto t1 = TimeText(result.child("Timerun1"));
        const auto t2 = TimeText(result.child("Timerun2"));
        const auto total = TimeText(result.child("Totaltime"));
        // With two runs, Totaltime must equal run 1 plus run 2: 30.00 and 31.00 give 6100
        // hundredths, which is "1:01.00". An unreadable run 2 counts as -1,000,000, so the total
        // is flagged too.
        if (t1 && total && *total != *t1 + (fRuns == 2 ? t2.value_or(-1'000'000) : 0))
          Problem(Where(result), QStringLiteral("Totaltime is not the sum of the runs"));
        TwoDecimals(result.child("Racepoints"));
      }
    }
    const pugi::xml_node notClassified = race.child("AL_notclassified");
    if (Sequence(notClassified, {Any("AL_notranked")})) {
      // Run 1 statuses are plain words; their run 2 forms end in "2".
      static const QStringList kStatus{"DNS", "DNF", "DSQ", "DNQ", "NPS", "DNS2", "DNF2", "DSQ2", "DNQ2", "NPS2"};
      for (pugi::xml_node r = notClassified.child("AL_notranked"); r; r = r.next_sibling("AL_notranked")) {
        // Read before the attribute check, so the Run rule below works even when the status itself
        // is not allowed.
        const QString status = QString::fromUtf8(r.attribute("Status").value());
        Attribute(r, "Status", kStatus);
        if (!Sequence(r, {{"Run"}, Optional("Bib"), {"Competitor"}, {"AL_result"}})) continue;
        const auto run = Int(r.child("Run"));
        // Run must lie between 1 and the number of courses and be 2 exactly when the status ends
        // in "2". For example, DNF2 with Run 1 fails.
        if (run && (*run < 1 || *run > fRuns || (*run == 2) != status.endsWith(u'2')))
          Problem(Where(r), QStringLiteral("Run %1 with status %2").arg(*run).arg(status));
        Competitor(r);
        const pugi::xml_node result = r.child("AL_result");
        const bool dsq = status.startsWith(QLatin1String("DSQ"));
        // Timerun1 is optional; Timerun2 is allowed only in two-run races; Gate and Rule are
        // allowed only for DSQ statuses, once each.
        if (!Sequence(result, {Optional("Timerun1"), {"Timerun2", 0, fRuns == 2 ? 1 : 0}, {"Gate", 0, dsq ? 1 : 0},
                               {"Rule", 0, dsq ? 1 : 0}}))
          continue;
        TimeText(result.child("Timerun1"));
        TimeText(result.child("Timerun2"));
        // A run that gives the reason has no time.
        if (run && result.child(*run == 1 ? "Timerun1" : "Timerun2"))
          Problem(Where(result), QStringLiteral("a time in the run of the reason"));
        // A DSQ gate, when given, must be a whole number.
        Int(result.child("Gate"));
        Text(result.child("Rule"));
      }
    }
  }

  void Course(pugi::xml_node c, int run) {
    // The Run attribute must count 1, 2 in document order.
    if (QString::fromUtf8(c.attribute("Run").value()) != QString::number(run))
      Problem(Where(c), QStringLiteral("Run attribute is not %1").arg(run));
    if (!Sequence(c, {{"Homologation"}, {"Coursesetter"}, {"Starttime"}, Optional("Gates"), Optional("Turninggates"),
                      Optional("Startelev"), Optional("Finishelev"), Optional("Length"), Any("Forerunner")}))
      return;
    Text(c.child("Homologation"));
    const pugi::xml_node setter = c.child("Coursesetter");
    if (Sequence(setter, {{"Lastname"}, Optional("Firstname"), Optional("Nation"), {"NAT_num"}})) {
      for (pugi::xml_node n : setter.children()) Text(n);
    }
    // No planned start time leaves it empty.
    static const QRegularExpression hmm(QStringLiteral("^((1?\\d|2[0-3]):[0-5]\\d)?$"));
    Matches(c.child("Starttime"), hmm, "a start time h:mm");
    // These optional numbers are checked only when present.
    for (const char* name : {"Gates", "Turninggates", "Startelev", "Finishelev", "Length"}) Int(c.child(name));
    int order = 0;
    for (pugi::xml_node f = c.child("Forerunner"); f; f = f.next_sibling("Forerunner")) {
      // Forerunner Order attributes must count from 1 within each course.
      if (QString::fromUtf8(f.attribute("Order").value()) != QString::number(++order))
        Problem(Where(f), QStringLiteral("Order is not %1").arg(order));
      if (Sequence(f, {{"Lastname"}, Optional("Firstname"), Optional("Nation")})) {
        for (pugi::xml_node n : f.children()) Text(n);
      }
    }
  }

  void RaceInfo(pugi::xml_node r) {
    // Weather and the temperatures must be present even when empty; the penalties, Fvalue and
    // State may be left out.
    if (!Sequence(r, {{"Snow"}, {"Weather"}, {"Temperaturestart"}, {"Temperaturefinish"}, {"Timingby"},
                      {"Dataprocessingby"}, {"Softwarecompany"}, {"Softwarename"}, {"Version"}, {"Usednatlist"},
                      {"Usedfislist"}, {"NAT_list"}, Optional("Appliedpenalty"), Optional("Calculatedpenalty"),
                      Optional("NAT_appliedpenalty"), Optional("NAT_calculatedpenalty"), Optional("Fvalue"),
                      Optional("State"), {"Vertical"}}))
      return;
    // Weather wraps a single Weather leaf.
    if (Sequence(r.child("Weather"), {{"Weather"}})) Text(r.child("Weather").child("Weather"));
    // An unknown temperature is left empty.
    static const QRegularExpression degrees(QStringLiteral("^(-?\\d{1,2})?$"));
    Matches(r.child("Temperaturestart"), degrees, "a temperature");
    Matches(r.child("Temperaturefinish"), degrees, "a temperature");
    for (const char* name : {"Snow", "Timingby", "Dataprocessingby", "Softwarecompany", "Softwarename", "Version",
                             "Usednatlist", "State"})
      Text(r.child(name));
    for (const char* name : {"Usedfislist", "NAT_list", "Fvalue", "Vertical"}) Int(r.child(name));
    // Penalties, when present, must have two decimals.
    for (const char* name : {"Appliedpenalty", "Calculatedpenalty", "NAT_appliedpenalty", "NAT_calculatedpenalty"})
      TwoDecimals(r.child(name));
  }

  void Competitor(pugi::xml_node racer) {
    // Bib belongs to the ranked or unranked entry, not to Competitor, and is only checked as a
    // leaf.
    Text(racer.child("Bib"));
    const pugi::xml_node c = racer.child("Competitor");
    if (!Sequence(c, {{"Fiscode"}, Optional("Lastname"), Optional("Firstname"), Optional("Gender"), Optional("Nation"),
                      Optional("Clubname"), {"Yearofbirth"}, {"NAT_code"}}))
      return;
    for (const char* name : {"Fiscode", "Lastname", "Firstname", "Nation", "Clubname", "NAT_code"}) Text(c.child(name));
    // Gender is optional, but when present it must be one of the same letters as the header.
    if (c.child("Gender")) OneOf(c.child("Gender"), Text(c.child("Gender")), {"L", "M", "B"}, "Gender");
    Int(c.child("Yearofbirth"));
  }

  // Collected over one Check call.
  QStringList fProblems;
  // Set by Header and read by Race.
  QString fDiscipline;
  // Set by Race from the Course count before the result lists are checked.
  int fRuns = 0;
};

}  // namespace results_check

// The problems of a results file's bytes; empty when it is right.
inline QStringList CheckResultsFile(const QByteArray& bytes) {
  // A new checker for each call, so nothing from an earlier file carries over.
  return results_check::TResultsChecker().Check(bytes);
}
