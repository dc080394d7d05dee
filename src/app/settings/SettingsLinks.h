#pragma once
// Settings links: a dialog ties a property of one of its controls to a key of the settings
// store. Load (when the dialog is created) puts the stored value into the property, with the
// property's design value as the default; Save (when the dialog ends with OK) writes the
// property's value back. The links reach the controls only through Qt's property system, so
// this works for any QObject and needs no widgets.
//
// A drop-down list is linked through its "currentText" property. When it also has an integer
// "currentIndex" property and the stored text is not one of its entries (the written text does
// not read back), no entry is selected (currentIndex -1).

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "common/Exception.h"

class IPersistenceServer;

GL_EXCEPTION(ESettingsLink, EGatelogError);

class TAbstractLink : public QObject {
  Q_OBJECT

 public:
  enum class TKind { Bool, Integer, String, Strings };

  QObject* Control() const { return fControl; }
  const QByteArray& PropertyName() const { return fPropertyName; }
  IPersistenceServer& Store() const { return *fStore; }
  const QString& Section() const { return fSection; }
  const QString& Key() const { return fKey; }

  // The stored value into the property; the property's current value is the default.
  virtual void Load() = 0;
  // The property's value into the store (not yet to disk).
  virtual void Save() = 0;

 protected:
  // Checks that the control has a readable, writable property of that name and kind; a missing
  // or mistyped one raises ESettingsLink "Property type mismatch on ...".
  TAbstractLink(QObject* control, const char* propertyName, IPersistenceServer& store, QString section,
                QString key, TKind kind);

  QVariant Value() const;
  void SetValue(const QVariant& value);

 private:
  QPointer<QObject> fControl;
  QByteArray fPropertyName;
  IPersistenceServer* fStore;
  QString fSection;
  QString fKey;
};

class TBoolLink : public TAbstractLink {
  Q_OBJECT
 public:
  TBoolLink(QObject* control, const char* propertyName, IPersistenceServer& store, const QString& section,
            const QString& key);
  void Load() override;
  void Save() override;
};

class TIntegerLink : public TAbstractLink {
  Q_OBJECT
 public:
  TIntegerLink(QObject* control, const char* propertyName, IPersistenceServer& store, const QString& section,
               const QString& key);
  void Load() override;
  void Save() override;
};

class TStringLink : public TAbstractLink {
  Q_OBJECT
 public:
  TStringLink(QObject* control, const char* propertyName, IPersistenceServer& store, const QString& section,
              const QString& key);
  void Load() override;
  void Save() override;
};

// A string-list property kept as a whole section (keys "0", "1", …). Saving erases the section
// and writes the non-blank items (all of them with keepBlanks); loading, when the section
// exists, replaces the list by its trimmed values.
class TStringsLink : public TAbstractLink {
  Q_OBJECT
 public:
  TStringsLink(QObject* control, const char* propertyName, IPersistenceServer& store, const QString& section,
               bool keepBlanks = false);
  void Load() override;
  void Save() override;

 private:
  bool fKeepBlanks;
};

// The links of one dialog; it owns them (they are its children, in the order added).
class TSettingsLinkList : public QObject {
  Q_OBJECT

 public:
  explicit TSettingsLinkList(QObject* parent = nullptr);

  // Takes ownership of the link.
  template <class TLink>
  TLink* Add(TLink* link) {
    AddLink(link);
    return link;
  }

  int Count() const;
  // An index outside the list raises "Index out of range in TSettingsLinkList.GetItem"; a child
  // that is not a link raises "Object is not TAbstractLink in TSettingsLinkList.GetItem".
  TAbstractLink& GetItem(int index) const;

  void Load();
  // Saves every link and writes the file. The first error stops the saving and is shown as an
  // error box; the result tells whether everything was saved.
  bool Save();

 private:
  void AddLink(TAbstractLink* link);
};
