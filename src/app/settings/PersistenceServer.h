#pragma once
// The settings store: one ini file per user, one process-wide object, used on the
// user-interface thread only. Logic reaches it through PersistenceServer().

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

class QObject;

// What the store needs of a window to keep its position (the window layer implements it).
class IWindowSize {
 public:
  virtual ~IWindowSize() = default;
  virtual QString WindowName() const = 0;
  // Normal (restored) geometry as left, top, right, bottom in pixels.
  virtual void GetNormalBounds(int& left, int& top, int& right, int& bottom) const = 0;
  virtual void SetNormalBounds(int left, int top, int right, int bottom) = 0;
  // 0 normal, 1 minimised, 2 maximised, 3 and above not restored.
  virtual int WindowState() const = 0;
  virtual void SetWindowState(int state) = 0;
  // Whether the current state is to be stored at all.
  virtual bool StoreState() const = 0;
  // Text height the window was designed with and the current one, in pixels (0 when not
  // known: no scaling). Stored sizes are at the design height.
  virtual int DesignTextHeight() const = 0;
  virtual int CurrentTextHeight() const = 0;
  // Current screen size in pixels (selects the "Form Positions - W x H" section).
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
};

class IPersistenceServer {
 public:
  virtual ~IPersistenceServer() = default;

  virtual void DeleteKey(const QString& section, const QString& key) = 0;
  virtual bool ReadBool(const QString& section, const QString& key, bool def) = 0;
  virtual void WriteBool(const QString& section, const QString& key, bool value) = 0;
  virtual QDate ReadDate(const QString& section, const QString& key, const QDate& def) = 0;
  virtual void WriteDate(const QString& section, const QString& key, const QDate& value) = 0;
  // A value that is not a number reads as the default.
  virtual int ReadInteger(const QString& section, const QString& key, int def) = 0;
  virtual void WriteInteger(const QString& section, const QString& key, int value) = 0;
  virtual QString ReadString(const QString& section, const QString& key, const QString& def) = 0;
  virtual void WriteString(const QString& section, const QString& key, const QString& value) = 0;
  virtual QTime ReadTime(const QString& section, const QString& key, const QTime& def) = 0;
  virtual void WriteTime(const QString& section, const QString& key, const QTime& value) = 0;
  virtual bool SectionExists(const QString& section) = 0;
  // The key names of a section, in file order.
  virtual QStringList ReadSection(const QString& section) = 0;
  // Every "key=value" line of a section, in file order.
  virtual QStringList ReadSectionValues(const QString& section) = 0;
  virtual void EraseSection(const QString& section) = 0;
  // Hands the file to another component: flushes and closes it, sets the component's property
  // propertyName to the file's path and its "Section" property to section, runs proc, then
  // opens the file again.
  virtual void ReleaseFileFor(QObject* component, const char* propertyName, const QString& section,
                              const std::function<void()>& proc) = 0;
  // Writes buffered changes to disk.
  virtual void UpdateFile() = 0;
  // Restores the window's stored position for the current screen size; a stored value that is
  // not five integers raises EWindowPosition "Invalid form size string".
  virtual void LoadWindowPosition(IWindowSize& window) = 0;
  // Stores the window's normal position and state; an ini error is shown as an error box.
  virtual void SaveWindowPosition(IWindowSize& window) = 0;
};

// The process-wide store. Asserts when none is installed.
IPersistenceServer& PersistenceServer();
bool HasPersistenceServer();
// Installs the store (nullptr removes it); the caller keeps ownership.
void SetPersistenceServer(IPersistenceServer* server);

// Installs a store for the lifetime of this object and puts the previous one back.
class TScopedPersistenceServer {
 public:
  explicit TScopedPersistenceServer(IPersistenceServer& server);
  ~TScopedPersistenceServer();
  TScopedPersistenceServer(const TScopedPersistenceServer&) = delete;
  TScopedPersistenceServer& operator=(const TScopedPersistenceServer&) = delete;

 private:
  IPersistenceServer* fPrevious;
};
