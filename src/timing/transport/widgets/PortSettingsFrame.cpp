/*
 * Builds the port settings group box. It holds an editable list of ports, a list of baud rates,
 * and radio groups for data bits, stop bits and parity. The baud list and the radio groups are
 * wrapped in TComboChoice and TRadioChoice, so callers fill, choose and show them through one
 * IChoiceControl interface. The constructor connects only user actions to OnChange, so filling the
 * frame from code raises nothing. SetUsbDevice hides the baud list and the groups for a USB
 * device. CorrectParityHeight sizes the parity group to match the two groups stacked beside it.
 */
#include "timing/transport/widgets/PortSettingsFrame.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

// A drop-down list with its label; the label follows the list's visibility.
class TPortSettingsFrame::TComboChoice : public IChoiceControl {
 public:
  TComboChoice(QComboBox* box, QLabel* label) : fBox(box), fLabel(label) {}
  QStringList Items() const override {
    QStringList items;
    for (int i = 0; i < fBox->count(); ++i) items.append(fBox->itemText(i));
    return items;
  }
  void SetItems(const QStringList& items) override {
    fBox->clear();
    fBox->addItems(items);
    // Once items are added, the list would show its first item. Setting the index to -1 leaves
    // nothing chosen until the caller picks an index.
    fBox->setCurrentIndex(-1);
  }
  int ItemIndex() const override { return fBox->currentIndex(); }
  void SetItemIndex(int index) override { fBox->setCurrentIndex(index); }
  // isHidden reports the box's own flag, so the result holds even while the frame itself is not on
  // screen.
  bool Visible() const override { return !fBox->isHidden(); }
  void SetVisible(bool visible) override {
    fBox->setVisible(visible);
    fLabel->setVisible(visible);
  }
  QComboBox* Box() const { return fBox; }

 private:
  QComboBox* fBox;
  QLabel* fLabel;
};

// A radio group whose items are set at run time.
class TPortSettingsFrame::TRadioChoice : public IChoiceControl {
 public:
  TRadioChoice(QGroupBox* group, const QStringList& items)
      : fGroup(group), fButtons(new QButtonGroup(group)) {
    // The layout is created with the group as its parent, which installs it on the group; SetItems
    // adds its buttons through fGroup->layout().
    new QVBoxLayout(fGroup);
    SetItems(items);
  }
  QStringList Items() const override {
    QStringList items;
    for (QAbstractButton* b : fButtons->buttons()) items.append(b->text());
    return items;
  }
  void SetItems(const QStringList& items) override {
    for (QAbstractButton* b : fButtons->buttons()) {
      fButtons->removeButton(b);
      // Deleting a button also takes it out of the group's layout, so the new buttons get ids
      // 0..n-1 again.
      delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
      auto* b = new QRadioButton(items[i], fGroup);
      // Each button is named after its group and its index, for example "StopBits0" and
      // "StopBits1".
      b->setObjectName(fGroup->objectName() + QString::number(i));
      // The id equals the item's index, so checkedId gives the chosen index, or -1 when no button
      // is checked.
      fButtons->addButton(b, i);
      fGroup->layout()->addWidget(b);
    }
  }
  int ItemIndex() const override { return fButtons->checkedId(); }
  void SetItemIndex(int index) override {
    if (QAbstractButton* b = fButtons->button(index)) {
      b->setChecked(true);
      return;
    }
    // None chosen: an exclusive group cannot uncheck its last button by itself.
    fButtons->setExclusive(false);
    for (QAbstractButton* b : fButtons->buttons()) b->setChecked(false);
    fButtons->setExclusive(true);
  }
  bool Visible() const override { return !fGroup->isHidden(); }
  void SetVisible(bool visible) override { fGroup->setVisible(visible); }
  QGroupBox* Group() const { return fGroup; }
  QButtonGroup* Buttons() const { return fButtons; }

 private:
  QGroupBox* fGroup;
  QButtonGroup* fButtons;
};

namespace {

QGroupBox* RadioGroup(const char* name, const QString& title, QWidget* parent) {
  auto* g = new QGroupBox(title, parent);
  g->setObjectName(QLatin1String(name));
  return g;
}

}  // namespace

TPortSettingsFrame::TPortSettingsFrame(QWidget* parent) : QGroupBox(tr("Port Settings"), parent) {
  setObjectName(QStringLiteral("PortSettingsFrame"));

  fPortLabel = new QLabel(tr("Serial Port:"), this);
  fPortEdit = new QComboBox(this);
  fPortEdit->setObjectName(QStringLiteral("PortEdit"));
  fPortEdit->setEditable(true);  // a device path may be typed
  // A typed device path is not added to the list; Port reads it from the edit text.
  fPortEdit->setInsertPolicy(QComboBox::NoInsert);
  fPortLabel->setBuddy(fPortEdit);

  auto* baudLabel = new QLabel(tr("Baud Rate:"), this);
  auto* baudEdit = new QComboBox(this);
  baudEdit->setObjectName(QStringLiteral("BaudRateEdit"));
  baudLabel->setBuddy(baudEdit);
  fBaudRate = std::make_unique<TComboChoice>(baudEdit, baudLabel);

  fDataBits =
      std::make_unique<TRadioChoice>(RadioGroup("DataBits", tr("Data Bits"), this), QStringList{"7", "8"});
  fStopBits =
      std::make_unique<TRadioChoice>(RadioGroup("StopBits", tr("Stop Bits"), this), QStringList{"1", "2"});
  fParity = std::make_unique<TRadioChoice>(RadioGroup("Parity", tr("Parity"), this),
                                           QStringList{"Even", "None", "Odd"});

  auto* grid = new QGridLayout(this);
  grid->addWidget(fPortLabel, 0, 0);
  grid->addWidget(fPortEdit, 0, 1, 1, 2);
  grid->addWidget(baudLabel, 1, 0);
  grid->addWidget(baudEdit, 1, 1, 1, 2);
  auto* bits = new QVBoxLayout;
  fBitsLayout = bits;
  bits->addWidget(fDataBits->Group());
  bits->addWidget(fStopBits->Group());
  grid->addLayout(bits, 2, 0, 1, 2);
  // Parity sits to the right of the stacked data and stop bit groups, aligned to the top;
  // CorrectParityHeight sets its height.
  grid->addWidget(fParity->Group(), 2, 2, Qt::AlignTop);

  // User actions only: filling the frame raises nothing.
  connect(fPortEdit, &QComboBox::activated, this, &TPortSettingsFrame::OnChange);
  connect(fPortEdit->lineEdit(), &QLineEdit::textEdited, this, &TPortSettingsFrame::OnChange);
  connect(baudEdit, &QComboBox::activated, this, &TPortSettingsFrame::OnChange);
  connect(fDataBits->Buttons(), &QButtonGroup::buttonClicked, this, &TPortSettingsFrame::OnChange);
  connect(fStopBits->Buttons(), &QButtonGroup::buttonClicked, this, &TPortSettingsFrame::OnChange);
}

TPortSettingsFrame::~TPortSettingsFrame() = default;

IChoiceControl& TPortSettingsFrame::BaudRateEdit() {
  return *fBaudRate;
}
IChoiceControl& TPortSettingsFrame::DataBits() {
  return *fDataBits;
}
IChoiceControl& TPortSettingsFrame::Parity() {
  return *fParity;
}
IChoiceControl& TPortSettingsFrame::StopBits() {
  return *fStopBits;
}

void TPortSettingsFrame::CorrectParityHeight() {
  // A layout spacing of -1 means the style default and is counted as 0. For example, heights 60
  // and 60 with spacing 6 give parity a height of 126.
  const int spacing = std::max(fBitsLayout->spacing(), 0);
  fParity->Group()->setFixedHeight(fDataBits->Group()->sizeHint().height() +
                                   fStopBits->Group()->sizeHint().height() + spacing);
}

void TPortSettingsFrame::SetPorts(const QStringList& ports, const QString& current) {
  fPortEdit->clear();
  fPortEdit->addItems(ports);
  int i = fPortEdit->findText(current);
  // A current port missing from the list is appended and chosen. For example, ports {"COM1"} with
  // current "COM7" give {"COM1","COM7"} with index 1. An empty current leaves index -1, so nothing
  // is chosen.
  if (i < 0 && !current.isEmpty()) {
    fPortEdit->addItem(current);
    i = fPortEdit->count() - 1;
  }
  fPortEdit->setCurrentIndex(i);
}

QString TPortSettingsFrame::Port() const {
  return fPortEdit->currentText().trimmed();
}

void TPortSettingsFrame::SetUsbDevice(bool usb) {
  fUsbDevice = usb;
  // Back from USB, a group shows again when the device has values for it.
  fBaudRate->SetVisible(!usb);
  // The baud list shows again whenever the device is not USB. A radio group shows again only if it
  // has items.
  for (TRadioChoice* group : {fDataBits.get(), fStopBits.get(), fParity.get()})
    group->SetVisible(!usb && !group->Items().isEmpty());
}
