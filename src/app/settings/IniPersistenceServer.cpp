/*
 * Implements the settings-store interface over one TIniFile: reads turn the stored text into
 * bools, integers, dates and times and fall back to the given default when a value is missing or
 * unreadable, and all writes pass through WriteString, DeleteKey or EraseSection. ReleaseFileFor
 * hands the file on disk to another component for the length of a callback; changes made in that
 * time are recorded and replayed onto the file as the component left it. Window positions are kept
 * per screen size and scaled by text height. The free functions find and prepare the settings
 * folder and install the store for the whole process.
 */
#include "app/settings/IniPersistenceServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSaveFile>
#include <QVariant>

#include <climits>

#include "app/settings/WindowPosition.h"
#include "common/Assert.h"
#include "common/Format.h"
#include "common/Prompt.h"

namespace {

const QString kSettingsFileName = QStringLiteral("Gatelog.ini");
const QString kReportSettingsFileName = QStringLiteral("Report.ini");

// A byte copy that lands whole or not at all, so that a broken copy is never taken for the
// user's file (which would stop every later copy).
void CopyWhole(const QString& from, const QString& to) {
  // Any failure returns silently and leaves the target missing, so the copy is tried again at the
  // next start.
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return;
  const QByteArray data = in.readAll();
  if (in.error() != QFileDevice::NoError) return;
  QSaveFile out(to);
  if (!out.open(QIODevice::WriteOnly)) return;
  if (out.write(data) != data.size()) return;
  out.commit();
}

}  // namespace

// The month comes first, and two digits are always written for the month and day.
QString FormatIniDate(const QDate& d) {
  return d.toString(QStringLiteral("MM/dd/yyyy"));
}

QDate ParseIniDate(const QString& text) {
  const QString t = text.trimmed();
  // The formats are tried in order and the first valid date wins; the ISO form yyyy-MM-dd is also
  // accepted.
  for (const char* f : {"M/d/yyyy", "yyyy-MM-dd"}) {
    const QDate d = QDate::fromString(t, QLatin1String(f));
    if (d.isValid()) return d;
  }
  return {};
}

QString FormatIniTime(const QTime& t) {
  // Written as, say, "9:05:07.250"; reads also accept "9:05:07" and "9:05".
  return t.toString(QStringLiteral("H:mm:ss.zzz"));
}

QTime ParseIniTime(const QString& text) {
  const QString t = text.trimmed();
  for (const char* f : {"H:mm:ss.zzz", "H:mm:ss", "H:mm"}) {
    const QTime v = QTime::fromString(t, QLatin1String(f));
    if (v.isValid()) return v;
  }
  return {};
}

TIniPersistenceServer::TIniPersistenceServer(const QString& fileName) : fIni(fileName) {}

TIniPersistenceServer::~TIniPersistenceServer() {
  // Uninstalled before the final write, so nothing reaches this store through the global accessor
  // while it is being torn down.
  if (HasPersistenceServer() && &PersistenceServer() == this) SetPersistenceServer(nullptr);
  try {
    UpdateFile();
  } catch (const EGatelogError& e) {
    Prompt().Show(TMsgType::Error, e.Message());
  }
}

void TIniPersistenceServer::Record(TLateChange change) {
  // Changes are recorded only while the file is handed over, since only those have to be replayed
  // after the reload.
  if (fReleased) fLateChanges.push_back(std::move(change));
}

void TIniPersistenceServer::DeleteKey(const QString& section, const QString& key) {
  fIni.DeleteKey(section, key);
  Record({TLateChange::TKind::Delete, section, key, {}});
}

bool TIniPersistenceServer::ReadBool(const QString& section, const QString& key, bool def) {
  const auto v = fIni.Value(section, key);
  // Missing and unrecognised text both give def. WriteBool stores "1" or "0", which this parses.
  return v ? ParseIniBool(*v, def) : def;
}

void TIniPersistenceServer::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QDate TIniPersistenceServer::ReadDate(const QString& section, const QString& key, const QDate& def) {
  const auto v = fIni.Value(section, key);
  if (!v) return def;
  const QDate d = ParseIniDate(*v);
  return d.isValid() ? d : def;
}

void TIniPersistenceServer::WriteDate(const QString& section, const QString& key, const QDate& value) {
  WriteString(section, key, FormatIniDate(value));
}

int TIniPersistenceServer::ReadInteger(const QString& section, const QString& key, int def) {
  const auto v = fIni.Value(section, key);
  if (!v) return def;
  const auto n = ParseInt(*v);
  // Text that ParseInt rejects, or a number outside the int range, gives def rather than a
  // cut-down value.
  if (!n || *n < INT_MIN || *n > INT_MAX) return def;
  return static_cast<int>(*n);
}

void TIniPersistenceServer::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

QString TIniPersistenceServer::ReadString(const QString& section, const QString& key, const QString& def) {
  return fIni.ReadString(section, key, def);
}

void TIniPersistenceServer::WriteString(const QString& section, const QString& key, const QString& value) {
  fIni.WriteString(section, key, value);
  Record({TLateChange::TKind::Write, section, key, value});
}

QTime TIniPersistenceServer::ReadTime(const QString& section, const QString& key, const QTime& def) {
  const auto v = fIni.Value(section, key);
  if (!v) return def;
  const QTime t = ParseIniTime(*v);
  return t.isValid() ? t : def;
}

void TIniPersistenceServer::WriteTime(const QString& section, const QString& key, const QTime& value) {
  WriteString(section, key, FormatIniTime(value));
}

bool TIniPersistenceServer::SectionExists(const QString& section) {
  return fIni.SectionExists(section);
}

QStringList TIniPersistenceServer::ReadSection(const QString& section) {
  return fIni.Keys(section);
}

QStringList TIniPersistenceServer::ReadSectionValues(const QString& section) {
  return fIni.SectionValues(section);
}

void TIniPersistenceServer::EraseSection(const QString& section) {
  fIni.EraseSection(section);
  Record({TLateChange::TKind::Erase, section, {}, {}});
}

void TIniPersistenceServer::ReleaseFileFor(QObject* component, const char* propertyName,
                                           const QString& section, const std::function<void()>& proc) {
  GL_ASSERT(component != nullptr);
  GL_ASSERT(!fReleased);
  // Pending changes are written first, so the component starts from the file as this store holds
  // it.
  UpdateFile();
  // The component receives the absolute path under the given property name, plus the section, as
  // Qt dynamic properties.
  component->setProperty(propertyName, QFileInfo(FileName()).absoluteFilePath());
  component->setProperty("Section", section);
  fReleased = true;
  fLateChanges.clear();
  // Whatever the component did to the file is read back; changes made meanwhile through this
  // store (a window closing, say) are applied on top and written.
  auto reopen = [this] {
    fReleased = false;
    std::vector<TLateChange> late;
    // The swap empties fLateChanges before the replay, and fReleased is already false, so the
    // replayed writes are not recorded again.
    late.swap(fLateChanges);
    // The reload replaces the in-memory contents with the component's file; the late changes are
    // then applied on top in the order they were made.
    fIni.Reload();
    for (const TLateChange& c : late) {
      switch (c.kind) {
        case TLateChange::TKind::Write:
          fIni.WriteString(c.section, c.key, c.value);
          break;
        case TLateChange::TKind::Delete:
          fIni.DeleteKey(c.section, c.key);
          break;
        case TLateChange::TKind::Erase:
          fIni.EraseSection(c.section);
          break;
      }
    }
    fIni.UpdateFile();
  };
  try {
    proc();
  } catch (...) {
    reopen();
    throw;
  }
  reopen();
}

void TIniPersistenceServer::UpdateFile() {
  // While the file is handed over, the component owns it; the changes wait for the reopen.
  if (!fReleased) fIni.UpdateFile();
}

void TIniPersistenceServer::LoadWindowPosition(IWindowSize& window) {
  // The section name depends on the screen size, so each screen resolution keeps its own window
  // positions.
  const QString section = FormPositionsSection(window.ScreenWidth(), window.ScreenHeight());
  const auto text = fIni.Value(section, window.WindowName());
  if (!text) return;
  const TFormPosition p =
      PositionToCurrent(ParseFormPosition(*text), window.DesignTextHeight(), window.CurrentTextHeight());
  // Out-of-range states are rejected after scaling, and the window is then left untouched, bounds
  // included.
  if (p.state < 0 || p.state >= kFirstUnrestoredState) return;
  window.SetNormalBounds(p.left, p.top, p.right, p.bottom);
  window.SetWindowState(p.state);
}

void TIniPersistenceServer::SaveWindowPosition(IWindowSize& window) {
  if (!window.StoreState()) return;
  TFormPosition p;
  window.GetNormalBounds(p.left, p.top, p.right, p.bottom);
  p.state = window.WindowState();
  // Scaled back to the design text height, the reverse of LoadWindowPosition, so the stored bounds
  // do not depend on the current font size.
  p = PositionToDesign(p, window.DesignTextHeight(), window.CurrentTextHeight());
  try {
    WriteString(FormPositionsSection(window.ScreenWidth(), window.ScreenHeight()), window.WindowName(),
                FormatFormPosition(p));
    UpdateFile();
  } catch (const EGatelogError& e) {
    Prompt().Show(TMsgType::Error, e.Message());
  }
}

QString DefaultSettingsFolder() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative or empty XDG_CONFIG_HOME falls back to ~/.config. cleanPath removes doubled or
  // trailing slashes from the environment value.
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return QDir::cleanPath(base + QStringLiteral("/Gatelog"));
}

TSettingsFiles PrepareSettingsFiles(const QString& settingsFolder, const QString& programFolder) {
  const QString folder = QDir::cleanPath(settingsFolder);
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(folder))
    throw EIniFileError(TMsg::SettingsFolderFailed, {QDir::toNativeSeparators(folder)});
  TSettingsFiles files{QDir(folder).filePath(kSettingsFileName),
                       QDir(folder).filePath(kReportSettingsFileName)};
  if (!programFolder.isEmpty()) {
    for (const auto& [name, target] : {std::pair{kSettingsFileName, files.settingsFile},
                                       std::pair{kReportSettingsFileName, files.reportSettingsFile}}) {
      const QString supplied = QDir(programFolder).filePath(name);
      // Copies only when the user has no file of that name yet and the program folder holds a
      // regular file, so a user's file is never overwritten.
      if (!QFileInfo::exists(target) && QFileInfo(supplied).isFile()) CopyWhole(supplied, target);
    }
  }
  return files;
}

std::unique_ptr<TIniPersistenceServer> StartSettingsStore(const QString& settingsFolder,
                                                          const QString& programFolder) {
  const TSettingsFiles files = PrepareSettingsFiles(settingsFolder, programFolder);
  auto store = std::make_unique<TIniPersistenceServer>(files.settingsFile);
  // Installed only after the constructor succeeded; when the file cannot be read, the exception
  // leaves no store installed.
  SetPersistenceServer(store.get());
  return store;
}
