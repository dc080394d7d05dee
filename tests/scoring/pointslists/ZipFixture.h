#pragma once
// Archives the tests make with libzip: named entries with their contents, symbolic links, and
// a header that under-states an entry's size.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <zip.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

struct TZipEntry {
  QString name;
  QByteArray data;
  bool symlink = false;  // data is the link's target
};

inline void MakeZip(const QString& path, const std::vector<TZipEntry>& entries) {
  QFile::remove(path);
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("zip_open failed");
  // libzip reads the contents only in zip_close: they live in the caller's entries till then.
  for (const TZipEntry& e : entries) {
    zip_source_t* src =
        zip_source_buffer(z, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
    const zip_int64_t i = zip_file_add(z, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    if (i < 0) throw std::runtime_error(zip_strerror(z));
    if (e.symlink)
      zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

// A points list file of n lines ("n" racers), each ending in a line end unless told otherwise.
inline QByteArray ListData(const char* prefix, int n, bool finalLineEnd = true) {
  QByteArray out;
  for (int i = 0; i < n; ++i) {
    out += prefix;
    out += QByteArray::number(i);
    out += ",1234,55.10";
    if (i + 1 < n || finalLineEnd) out += "\n";
  }
  return out;
}

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("write");
  f.write(data);
}

// The names in a folder, dot files included, sorted.
inline QStringList FolderNames(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot,
                                QDir::Name);
}
