#pragma once
// What the NatFIS file tests share: a NatFIS file made of "Comp" elements for one gender.

#include <QString>
#include <QStringList>

#include "EventFileTestUtil.h"

// A NatFIS file with a "Women" part of the header elements given and the racers given, each
// racer the inside of one "Comp" element.
inline QByteArray NatFISText(const QString& header, const QStringList& comps, const QString& extra = {}) {
  QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SST_USSA_FIS_Race>\n<CurrentSex>Women</CurrentSex>\n"
                             "<Women>\n") +
              extra + QStringLiteral("<Header>") + header + QStringLiteral("</Header>\n");
  for (const QString& c : comps) s += QStringLiteral("<Comp>") + c + QStringLiteral("</Comp>\n");
  s += QStringLiteral("</Women>\n</SST_USSA_FIS_Race>\n");
  return s.toUtf8();
}

// The inside of a "Comp": name, bib and start number (each left out when empty).
inline QString CompOf(const QString& name, const QString& bib, const QString& startNumber,
                      const QString& more = {}) {
  QString s = QStringLiteral("<Name>%1</Name>").arg(name);
  if (!bib.isNull()) s += QStringLiteral("<Bib>%1</Bib>").arg(bib);
  if (!startNumber.isNull()) s += QStringLiteral("<StartNumber>%1</StartNumber>").arg(startNumber);
  return s + more;
}
