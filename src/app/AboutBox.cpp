/*
 * Builds the about dialog, which also serves as the startup splash. The constructor lays out the
 * program icon, product name, tagline and version. It then adds either an OK button for the about
 * box, or a horizontal rule and a close-on-click filter for the splash. ShowSplash creates the
 * splash as an application-modal window that deletes itself on close and closes after
 * TAboutBox::kSplashMillis or on a mouse press.
 */
#include "app/AboutBox.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppIcons.h"
#include "common/Messages.h"
#include "ui/ButtonIcons.h"

namespace {

// A splash closes on a click anywhere.
class TClickCloser : public QObject {
 public:
  using QObject::QObject;

 protected:
  // The filter is parented to the dialog it watches, so parent() is that dialog. A press closes it
  // and returns true, which stops the click from going further. All other events pass through.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      if (auto* w = qobject_cast<QWidget*>(parent())) w->close();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

TAboutBox::TAboutBox(QWidget* parent, bool splash) : QDialog(parent) {
  setObjectName(splash ? QStringLiteral("SplashBox") : QStringLiteral("AboutBox"));
  setWindowTitle(MsgText(TMsg::MwAboutCaption));
  if (splash) setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Picture"));
  picture->setPixmap(AppPixmap(TAppIcon::Program, 112));
  picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  auto* name = new QLabel(MsgText(TMsg::MwProductName), this);
  name->setObjectName(QStringLiteral("ProductName"));
  QFont big = name->font();
  // The name uses 2.2 times the default point size, e.g. 9 pt becomes 19.8 pt, in bold.
  big.setPointSizeF(big.pointSizeF() * 2.2);
  big.setBold(true);
  name->setFont(big);

  auto* tagline = new QLabel(MsgText(TMsg::MwAboutTagline), this);
  tagline->setObjectName(QStringLiteral("Tagline"));
  auto* version =
      new QLabel(MsgText(TMsg::MwVersionLabel) + QLatin1Char(' ') + MsgText(TMsg::MwVersionText), this);
  version->setObjectName(QStringLiteral("Version"));

  auto* text = new QVBoxLayout;
  text->addWidget(name);
  text->addWidget(tagline);
  text->addSpacing(12);
  text->addWidget(version);
  text->addStretch(1);

  auto* body = new QHBoxLayout;
  body->setSpacing(20);
  body->addWidget(picture);
  body->addLayout(text, 1);

  auto* outer = new QVBoxLayout(this);
  // The bottom margin is 24 on the splash and 12 when the button box sits below the text.
  outer->setContentsMargins(24, 24, 24, splash ? 24 : 12);
  outer->addLayout(body);
  if (!splash) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    fOKButton = buttons->button(QDialogButtonBox::Ok);
    fOKButton->setObjectName(QStringLiteral("OKBtn"));
    fOKButton->setIcon(ButtonIcon(QStringLiteral("TICK")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    outer->addWidget(buttons);
  } else {
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::HLine);
    outer->addWidget(frame);
    installEventFilter(new TClickCloser(this));
  }
  setMinimumWidth(420);
}

TAboutBox* ShowSplash(QWidget* parent) {
  auto* box = new TAboutBox(parent, true);
  // Closing, whether by the timer or by a click, also deletes the box, so callers must not use the
  // returned pointer once it has closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
  // The box is the timer's context object, so if the box is deleted before the delay ends, the
  // pending close is dropped.
  QTimer::singleShot(TAboutBox::kSplashMillis, box, &QWidget::close);
  return box;
}
