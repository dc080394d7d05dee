#include "app/AppTheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "app/logic/AppStyles.h"
#include "common/Assert.h"

namespace {

struct TThemeColors {
  QColor window;     // window and panel background
  QColor button;     // buttons, tool bar, header
  QColor base;       // grid and edit background
  QColor altBase;    // every second grid row
  QColor text;       // text on window and base
  QColor highlight;  // selection
  QColor highlightedText;
  QColor mid;  // frames and grid lines
  QColor link;
  QColor toolTipBase;
};

// "Aqua Light Slate": light slate panels, white grid with a pale aqua band, aqua selection.
const TThemeColors kAquaLightSlate{
    QColor(0xe6, 0xeb, 0xf0), QColor(0xdc, 0xe3, 0xea), QColor(0xff, 0xff, 0xff), QColor(0xef, 0xf6, 0xf8),
    QColor(0x1f, 0x2a, 0x36), QColor(0x1f, 0x8f, 0xad), QColor(0xff, 0xff, 0xff), QColor(0xa9, 0xb6, 0xc2),
    QColor(0x17, 0x6f, 0x8a), QColor(0xfb, 0xfc, 0xe6)};
// "Sky": pale sky blue panels and a blue selection.
const TThemeColors kSky{QColor(0xe4, 0xee, 0xf9), QColor(0xd6, 0xe5, 0xf6), QColor(0xff, 0xff, 0xff),
                        QColor(0xee, 0xf4, 0xfc), QColor(0x14, 0x26, 0x3d), QColor(0x2f, 0x74, 0xd0),
                        QColor(0xff, 0xff, 0xff), QColor(0x9f, 0xb8, 0xd6), QColor(0x1d, 0x5b, 0xb0),
                        QColor(0xfb, 0xfc, 0xe6)};
// "Slate Classico": dark slate for a dim timing hut.
const TThemeColors kSlateClassico{
    QColor(0x33, 0x3b, 0x45), QColor(0x3d, 0x46, 0x52), QColor(0x26, 0x2c, 0x33), QColor(0x2d, 0x34, 0x3c),
    QColor(0xe6, 0xea, 0xef), QColor(0x4a, 0x90, 0xc8), QColor(0xff, 0xff, 0xff), QColor(0x56, 0x61, 0x6e),
    QColor(0x8c, 0xc4, 0xf2), QColor(0x3d, 0x46, 0x52)};
// "Windows10": neutral light grey and the familiar blue.
const TThemeColors kWindows10{QColor(0xf0, 0xf0, 0xf0), QColor(0xe5, 0xe5, 0xe5), QColor(0xff, 0xff, 0xff),
                              QColor(0xf5, 0xf8, 0xfb), QColor(0x00, 0x00, 0x00), QColor(0x00, 0x78, 0xd7),
                              QColor(0xff, 0xff, 0xff), QColor(0xad, 0xad, 0xad), QColor(0x00, 0x66, 0xcc),
                              QColor(0xff, 0xff, 0xe1)};

QPalette MakePalette(const TThemeColors& c) {
  QPalette p;
  p.setColor(QPalette::Window, c.window);
  p.setColor(QPalette::WindowText, c.text);
  p.setColor(QPalette::Base, c.base);
  p.setColor(QPalette::AlternateBase, c.altBase);
  p.setColor(QPalette::Text, c.text);
  p.setColor(QPalette::Button, c.button);
  p.setColor(QPalette::ButtonText, c.text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Highlight, c.highlight);
  p.setColor(QPalette::HighlightedText, c.highlightedText);
  p.setColor(QPalette::ToolTipBase, c.toolTipBase);
  p.setColor(QPalette::ToolTipText, c.text);
  p.setColor(QPalette::PlaceholderText, c.mid);
  p.setColor(QPalette::Link, c.link);
  p.setColor(QPalette::Mid, c.mid);
  p.setColor(QPalette::Dark, c.mid.darker(130));
  p.setColor(QPalette::Shadow, c.mid.darker(200));
  p.setColor(QPalette::Light, c.button.lighter(115));
  p.setColor(QPalette::Midlight, c.button.lighter(105));
  const QColor disabled = c.text.lightness() > 128 ? c.text.darker(170) : c.mid;
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  p.setColor(QPalette::Disabled, QPalette::Highlight, c.mid);
  return p;
}

const TThemeColors& ColorsOf(int styleIndex) {
  switch (styleIndex) {
    case 1:
      return kSky;
    case 2:
      return kSlateClassico;
    case 3:
      return kWindows10;
    default:
      return kAquaLightSlate;
  }
}

}  // namespace

void ApplyAppTheme(int styleIndex) {
  GL_ASSERT(styleIndex >= 0 && styleIndex < kStyleCount);
  if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  }
  const TThemeColors& c = ColorsOf(styleIndex);
  QApplication::setPalette(MakePalette(c));
  // The grid's header and the tool bar take the panel colour; the rest is the palette's.
  qApp->setStyleSheet(
      QStringLiteral("QToolBar { border: none; spacing: 3px; padding: 2px; }"
                     "QStatusBar::item { border: none; border-right: 1px solid %3; }"
                     "QStatusBar QLabel { padding: 1px 6px; }"
                     "QHeaderView::section { background-color: %1; color: %2; padding: 2px 4px;"
                     " border: none; border-right: 1px solid %3; border-bottom: 1px solid %3; }")
          .arg(c.button.name(), c.text.name(), c.mid.name()));
}
