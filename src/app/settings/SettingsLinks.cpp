/*
 * Binds one Qt property of a control to one settings key, or for string lists to a whole section.
 * Each link's constructor checks that the property is readable, writable and of the link's kind,
 * and throws ESettingsLink naming the control, property, found type and expected kind otherwise.
 * Load reads the stored value using the control's current value as the default, so an absent key
 * leaves the control as designed. Save writes the property back. TSettingsLinkList owns links as
 * QObject children, loads and saves them in child order, and on save flushes each link's store.
 */
#include "app/settings/SettingsLinks.h"

#include <QMetaProperty>
#include <QStringList>

#include <optional>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Assert.h"
#include "common/Format.h"
#include "common/Prompt.h"

namespace {

// These names appear in the mismatch message as the expected kind and, through TypeName, as the
// found kind.
const char* KindName(TAbstractLink::TKind kind) {
  switch (kind) {
    case TAbstractLink::TKind::Bool:
      return "Boolean";
    case TAbstractLink::TKind::Integer:
      return "integer";
    case TAbstractLink::TKind::String:
      return "string";
    case TAbstractLink::TKind::Strings:
      return "string list";
  }
  return "?";
}

// Every integer width counts as Integer; the link reads and writes it through toInt.
bool IsIntegerType(int id) {
  switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

bool IsKind(int id, TAbstractLink::TKind kind) {
  switch (kind) {
    case TAbstractLink::TKind::Bool:
      return id == QMetaType::Bool;
    case TAbstractLink::TKind::Integer:
      return IsIntegerType(id);
    case TAbstractLink::TKind::String:
      return id == QMetaType::QString;
    case TAbstractLink::TKind::Strings:
      return id == QMetaType::QStringList;
  }
  return false;
}

// The kind of a type for the mismatch message: a link kind when it is one, else Qt's name.
QString TypeName(const QMetaType& type) {
  // A qint64 property is reported as "integer", while a double property falls through to Qt's type
  // name.
  for (auto k : {TAbstractLink::TKind::Bool, TAbstractLink::TKind::Integer, TAbstractLink::TKind::String,
                 TAbstractLink::TKind::Strings})
    if (IsKind(type.id(), k)) return QString::fromLatin1(KindName(k));
  return QString::fromLatin1(type.name());
}

QString ControlName(const QObject* control) {
  const QString name = control->objectName();
  // An unnamed control is identified by its class name instead.
  return name.isEmpty() ? QString::fromLatin1(control->metaObject()->className()) : name;
}

struct TPropertyType {
  QMetaType type;
  bool writable;
};

// The type of a declared or dynamic property; nothing when the control has no readable
// property of that name.
std::optional<TPropertyType> PropertyType(const QObject* control, const char* name) {
  const QMetaObject* meta = control->metaObject();
  // Declared properties are looked up first. A declared but unreadable property yields nothing,
  // while a read-only one yields writable false.
  const int index = meta->indexOfProperty(name);
  if (index >= 0) {
    const QMetaProperty p = meta->property(index);
    if (!p.isReadable()) return std::nullopt;
    return TPropertyType{p.metaType(), p.isWritable()};
  }
  if (control->dynamicPropertyNames().contains(QByteArray(name)))
    return TPropertyType{control->property(name).metaType(), true};
  return std::nullopt;
}

QString Described(const std::optional<TPropertyType>& p) {
  if (!p) return QStringLiteral("missing");
  // For example a read-only int property is described as "read-only integer".
  return p->writable ? TypeName(p->type) : QStringLiteral("read-only ") + TypeName(p->type);
}

}  // namespace

TAbstractLink::TAbstractLink(QObject* control, const char* propertyName, IPersistenceServer& store,
                             QString section, QString key, TKind kind)
    : fControl(control),
      fPropertyName(propertyName),
      fStore(&store),
      fSection(std::move(section)),
      fKey(std::move(key)) {
  GL_ASSERT(control != nullptr && propertyName != nullptr);
  const auto p = PropertyType(control, propertyName);
  // A missing, read-only or wrong-kind property all fail here, so a bad link is rejected at
  // construction rather than at Load or Save.
  if (!p || !p->writable || !IsKind(p->type.id(), kind))
    throw ESettingsLink(
        TMsg::SettingsPropertyTypeMismatch,
        {ControlName(control), QString::fromLatin1(propertyName), Described(p), KindName(kind)});
}

QVariant TAbstractLink::Value() const {
  // The control must still exist whenever the link reads or writes it.
  GL_ASSERT(!fControl.isNull());
  return fControl->property(fPropertyName.constData());
}

void TAbstractLink::SetValue(const QVariant& value) {
  GL_ASSERT(!fControl.isNull());
  fControl->setProperty(fPropertyName.constData(), value);
}

TBoolLink::TBoolLink(QObject* control, const char* propertyName, IPersistenceServer& store,
                     const QString& section, const QString& key)
    : TAbstractLink(control, propertyName, store, section, key, TKind::Bool) {}

void TBoolLink::Load() {
  const bool current = Value().toBool();
  // The current value doubles as the default, and the property is written only when the stored
  // value differs.
  const bool stored = Store().ReadBool(Section(), Key(), current);
  if (stored != current) SetValue(stored);
}

void TBoolLink::Save() {
  Store().WriteBool(Section(), Key(), Value().toBool());
}

TIntegerLink::TIntegerLink(QObject* control, const char* propertyName, IPersistenceServer& store,
                           const QString& section, const QString& key)
    : TAbstractLink(control, propertyName, store, section, key, TKind::Integer) {}

void TIntegerLink::Load() {
  const int current = Value().toInt();
  const int stored = Store().ReadInteger(Section(), Key(), current);
  if (stored != current) SetValue(stored);
}

void TIntegerLink::Save() {
  Store().WriteInteger(Section(), Key(), Value().toInt());
}

TStringLink::TStringLink(QObject* control, const char* propertyName, IPersistenceServer& store,
                         const QString& section, const QString& key)
    : TAbstractLink(control, propertyName, store, section, key, TKind::String) {}

void TStringLink::Load() {
  const QString current = Value().toString();
  const QString stored = Store().ReadString(Section(), Key(), current);
  if (stored == current) return;
  SetValue(stored);
  // A drop-down list whose entries do not hold the text keeps its old entry; select none.
  if (PropertyName() == "currentText" && Value().toString() != stored) {
    const auto index = PropertyType(Control(), "currentIndex");
    // currentIndex is cleared only if the control has a writable integer property of that name.
    if (index && index->writable && IsIntegerType(index->type.id()))
      Control()->setProperty("currentIndex", -1);
  }
}

void TStringLink::Save() {
  Store().WriteString(Section(), Key(), Value().toString());
}

TStringsLink::TStringsLink(QObject* control, const char* propertyName, IPersistenceServer& store,
                           const QString& section, bool keepBlanks)
    : TAbstractLink(control, propertyName, store, section, {}, TKind::Strings), fKeepBlanks(keepBlanks) {}

void TStringsLink::Load() {
  // An absent section keeps the control's design list. Otherwise the trimmed consecutive values
  // replace it.
  if (!Store().SectionExists(Section())) return;
  const QStringList stored = ReadSettingList(Store(), Section());
  if (stored != Value().toStringList()) SetValue(stored);
}

void TStringsLink::Save() {
  // Blank entries are dropped on save unless the link was made with keepBlanks.
  WriteSettingList(Store(), Section(), Value().toStringList(), fKeepBlanks);
}

TSettingsLinkList::TSettingsLinkList(QObject* parent) : QObject(parent) {}

void TSettingsLinkList::AddLink(TAbstractLink* link) {
  GL_ASSERT(link != nullptr);
  // The list takes ownership, and the order of addition becomes the order of Load and Save.
  link->setParent(this);
}

int TSettingsLinkList::Count() const {
  // Count includes every child, so a non-link child is reached by GetItem and throws there.
  return static_cast<int>(children().size());
}

TAbstractLink& TSettingsLinkList::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw ESettingsLink(TMsg::SettingsLinkIndexOutOfRange);
  auto* link = qobject_cast<TAbstractLink*>(children().at(index));
  if (!link) throw ESettingsLink(TMsg::SettingsLinkNotALink);
  return *link;
}

void TSettingsLinkList::Load() {
  // Errors are not caught here, so the first failing link stops the rest and the exception reaches
  // the caller.
  for (int i = 0; i < Count(); ++i) GetItem(i).Load();
}

bool TSettingsLinkList::Save() {
  try {
    // Every value is written before any flush. A throw from one link skips the later links and all
    // flushes, shows the message, and returns false.
    for (int i = 0; i < Count(); ++i) GetItem(i).Save();
    // Each link flushes its own store, so a store shared by several links is flushed once per
    // link.
    for (int i = 0; i < Count(); ++i) GetItem(i).Store().UpdateFile();
  } catch (const EGatelogError& e) {
    Prompt().Show(TMsgType::Error, e.Message());
    return false;
  }
  return true;
}
