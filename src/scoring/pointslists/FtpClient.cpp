/*
 * Runs one FTP operation at a time through a libcurl multi handle holding a single easy handle,
 * both created on first use in TState::Begin and kept across operations so curl can reuse the
 * connection. A TFtpClient Begin method clears its result field and names the file, then
 * TState::Begin resets the easy handle, sets the encoded URL, options and callbacks, and adds it
 * to the multi handle. Pump advances the transfer and, once curl reports it done, turns it into
 * the listing, the size or the renamed file, or calls Fail, which throws. WriteBody and Progress
 * share TState's counters and flags to enforce the byte cap, detect a stall and honour Cancel.
 */
#include "scoring/pointslists/FtpClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/Format.h"

namespace {

void GlobalInit() {
  static std::once_flag once;
  // curl_global_init must run before any handle is used and is not thread-safe; call_once keeps
  // repeated Begin calls from running it again.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class TOp { None, Connect, List, Size, Retrieve };

}  // namespace

// The callbacks get this object's address as user data; the unique_ptr in TFtpClient keeps that
// address fixed for the client's life.
struct TFtpClient::TState {
  TFtpOptions options;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  TOp op = TOp::None;
  bool running = false;
  bool cancelled = false;
  bool overCap = false;
  bool stalled = false;
  char error[CURL_ERROR_SIZE] = {};
  QByteArray body;  // the listing
  std::unique_ptr<QTemporaryFile> file;
  QString name, folder;
  int64_t received = 0;
  // -1 differs from the 0 that Begin sets in received, so the first Progress call counts as new
  // data and restarts the stall timer.
  int64_t lastReceived = -1;
  QElapsedTimer sinceData;
  TProgress progress;

  ~TState() {
    if (easy) {
      // A handle that was added to the multi handle is detached before it is cleaned up, as
      // libcurl requires.
      if (multi) curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    if (multi) curl_multi_cleanup(multi);
  }

  // The URL of a path in the folder; every part is encoded, so no name changes what is asked.
  QByteArray Url(const QString& file) const {
    // Builds the URL part by part with curl's URL API. Example: directory "Points/Alpine" and file
    // "a b.zip" give dir "/Points/Alpine/" and path "/Points/Alpine/a%20b.zip"; a slash inside the
    // file name is escaped to %2F, so it stays one name.
    CURLU* u = curl_url();
    QString dir = options.directory;
    if (!dir.startsWith(u'/')) dir.prepend(u'/');
    if (!dir.endsWith(u'/')) dir += u'/';
    curl_url_set(u, CURLUPART_SCHEME, "ftp", 0);
    curl_url_set(u, CURLUPART_HOST, options.server.toUtf8().constData(), 0);
    curl_url_set(u, CURLUPART_PORT, QByteArray::number(options.port).constData(), 0);
    QByteArray path;
    for (const QString& part : dir.split(u'/')) {
      // Empty parts from leading, trailing or doubled slashes are dropped, so "//x//" yields "/x".
      if (part.isEmpty()) continue;
      char* enc = curl_easy_escape(nullptr, part.toUtf8().constData(), 0);
      path += '/' + QByteArray(enc);
      curl_free(enc);
    }
    // The path always ends in a slash before the file; with no file the URL names the folder
    // itself.
    path += '/';
    if (!file.isEmpty()) {
      char* enc = curl_easy_escape(nullptr, file.toUtf8().constData(), 0);
      path += enc;
      curl_free(enc);
    }
    curl_url_set(u, CURLUPART_PATH, path.constData(), 0);
    char* out = nullptr;
    curl_url_get(u, CURLUPART_URL, &out, 0);
    // If assembling fails, out stays null and an empty URL is returned.
    QByteArray url(out ? out : "");
    curl_free(out);
    curl_url_cleanup(u);
    return url;
  }

  // Any return other than bytes makes curl abort the transfer. The cap is tested before writing,
  // so the chunk that crosses it is never stored: cap 100, received 90, a chunk of 20 gives 110,
  // sets overCap and returns 0.
  static size_t WriteBody(char* p, size_t size, size_t n, void* self) {
    auto* s = static_cast<TState*>(self);
    const size_t bytes = size * n;
    s->received += static_cast<int64_t>(bytes);
    if (s->received > s->options.maxArchiveBytes) {
      s->overCap = true;
      return 0;
    }
    // Retrieve writes into the temporary file; the other operations collect into body.
    if (s->file) {
      if (s->file->write(p, static_cast<qint64>(bytes)) != static_cast<qint64>(bytes)) return 0;
    } else {
      s->body.append(p, static_cast<qsizetype>(bytes));
    }
    return bytes;
  }

  // A non-zero return aborts the transfer. A stall is received staying unchanged for longer than
  // timeoutMs, e.g. no byte for more than 5000 ms with the default.
  static int Progress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* s = static_cast<TState*>(self);
    if (s->cancelled) return 1;
    // No data for the read time-out: the transfer has stalled.
    if (s->received != s->lastReceived) {
      s->lastReceived = s->received;
      s->sinceData.restart();
    } else if (s->sinceData.isValid() && s->sinceData.elapsed() > s->options.timeoutMs) {
      s->stalled = true;
      return 1;
    }
    if (s->progress && s->op == TOp::Retrieve)
      s->progress(static_cast<int64_t>(now), total > 0 ? static_cast<int64_t>(total) : -1);
    return 0;
  }

  void Begin(TOp what, const QString& file) {
    // Only one operation at a time; a second Begin while running throws without touching the
    // running one.
    if (running) throw EGatelogError(QStringLiteral("FTP operation already running"));
    GlobalInit();
    if (!multi) multi = curl_multi_init();
    if (!easy) easy = curl_easy_init();
    // The reset drops every option of the previous operation (such as NOBODY from Size) while curl
    // keeps its open connections.
    curl_easy_reset(easy);
    op = what;
    // Flags and counters are cleared so a previous failure or cap does not carry into this
    // operation.
    cancelled = overCap = stalled = false;
    body.clear();
    received = 0;
    lastReceived = -1;
    sinceData.invalidate();
    error[0] = 0;
    const QByteArray url = Url(file);
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    // curl copies string options, so the temporary UTF-8 buffers may go at the end of the
    // statement.
    curl_easy_setopt(easy, CURLOPT_USERNAME, options.user.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, options.password.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 0L);  // passive with PASV
    curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.timeoutMs));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>((options.timeoutMs + 999) / 1000));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TState::WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TState::Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);  // binary
    switch (what) {
      // With no body, curl logs in and changes to the folder without transferring anything.
      case TOp::Connect: curl_easy_setopt(easy, CURLOPT_NOBODY, 1L); break;
      case TOp::List: curl_easy_setopt(easy, CURLOPT_DIRLISTONLY, 1L); break;
      case TOp::Size: curl_easy_setopt(easy, CURLOPT_NOBODY, 1L); break;
      case TOp::Retrieve:
        // Lets curl refuse at once when the server announces a larger file; WriteBody enforces the
        // cap when the size is not announced.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options.maxArchiveBytes));
        break;
      case TOp::None: break;
    }
    sinceData.start();
    curl_multi_add_handle(multi, easy);
    running = true;
  }

  void DropFile() {
    if (file) {
      file->close();
      file->remove();
      file.reset();
    }
  }

  // The failure of a finished operation as the operator reads it.
  [[noreturn]] void Fail(CURLcode code) {
    DropFile();
    // curl's error buffer when it was filled, otherwise the generic text of the code.
    const QString detail = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(code));
    curl_off_t connectTime = 0;
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
    // A zero connect time means no connection was made; a time-out or odd reply is then a connect
    // failure, and after connecting it falls through to a transfer failure.
    const bool connected = connectTime > 0;
    // What our callbacks stopped wins over the server's answer to the aborted transfer.
    if (cancelled) throw EPointsList(TMsg::PtsCancelled);
    if (overCap)
      throw EPointsList(TMsg::PtsArchiveTooLarge, {name, QString::number(options.maxArchiveBytes)});
    if (stalled)
      throw EPointsList(TMsg::PtsTransferFailed,
                        {name, QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT))});
    switch (code) {
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_CONNECT:
      case CURLE_LOGIN_DENIED:
      case CURLE_URL_MALFORMAT:
        throw EFTP(TMsg::PtsConnectFailed);
      case CURLE_REMOTE_ACCESS_DENIED:
        throw EFTP(TMsg::PtsDirectoryMissing, {options.supportAddress});
      case CURLE_OPERATION_TIMEDOUT:
      case CURLE_WEIRD_SERVER_REPLY:
        if (!connected) throw EFTP(TMsg::PtsConnectFailed);
        break;
      case CURLE_FILESIZE_EXCEEDED:
        throw EPointsList(TMsg::PtsArchiveTooLarge,
                          {name, QString::number(options.maxArchiveBytes)});
      default: break;
    }
    // Connect and List have no file name, so the folder names the failure.
    throw EPointsList(TMsg::PtsTransferFailed, {name.isEmpty() ? options.directory : name, detail});
  }
};

TFtpClient::TFtpClient(TFtpOptions options) : d(std::make_unique<TState>()) {
  d->options = std::move(options);
}

TFtpClient::~TFtpClient() = default;

void TFtpClient::BeginConnect() {
  d->name.clear();
  d->Begin(TOp::Connect, {});
}

void TFtpClient::BeginList() {
  d->name.clear();
  fListing.clear();
  d->Begin(TOp::List, {});
}

void TFtpClient::BeginSize(const QString& name) {
  d->name = name;
  // -1 until a Size operation ends with a known size.
  fSize = -1;
  d->Begin(TOp::Size, name);
}

void TFtpClient::BeginRetrieve(const QString& name, const QString& folder, TProgress progress) {
  d->name = name;
  d->folder = folder;
  d->progress = std::move(progress);
  fRetrieved.clear();
  // The temporary file lies in the target folder, so the final rename stays on one filesystem.
  d->file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral(".gatelog-XXXXXX")));
  if (!d->file->open()) {
    const QString why = d->file->errorString();
    d->file.reset();
    throw EPointsList(TMsg::PtsWriteFailed, {QDir(folder).filePath(name), why});
  }
  // Begin can throw (an operation already running); the temporary file is removed before the error
  // goes on.
  try {
    d->Begin(TOp::Retrieve, name);
  } catch (...) {
    d->DropFile();
    throw;
  }
}

bool TFtpClient::Busy() const { return d->running; }

bool TFtpClient::Pump() {
  // Nothing running counts as over, so Pump after the end or after Cancel just returns true.
  if (!d->running) return true;
  int still = 0;
  // Does whatever socket work is ready and returns; finished transfers then show up in
  // curl_multi_info_read.
  curl_multi_perform(d->multi, &still);
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(d->multi, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    const CURLcode code = m->data.result;
    // The handle is detached before the result is handled, so a throw below leaves the multi
    // handle free for the next Begin.
    curl_multi_remove_handle(d->multi, d->easy);
    d->running = false;
    // A server that does not tell the size: the cap is then counted while receiving.
    if (code == CURLE_REMOTE_FILE_NOT_FOUND && d->op == TOp::Size) {
      fSize = -1;
      return true;
    }
    if (code != CURLE_OK) d->Fail(code);
    if (d->cancelled) d->Fail(CURLE_ABORTED_BY_CALLBACK);
    switch (d->op) {
      case TOp::List:
        // NLST lines may end in "\r\n"; trimming removes the "\r" and blank lines are skipped:
        // "a.zip\r\nb.zip\r\n" gives a.zip and b.zip.
        for (QByteArray line : d->body.split('\n')) {
          line = line.trimmed();
          if (!line.isEmpty()) fListing << QString::fromUtf8(line);
        }
        break;
      case TOp::Size: {
        curl_off_t size = -1;
        // curl reports -1 when the length is unknown.
        curl_easy_getinfo(d->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        fSize = size;
        break;
      }
      case TOp::Retrieve: {
        QTemporaryFile& f = *d->file;
        // Flushed first, so every buffered byte is in the file before it gets its final name.
        if (!f.flush()) {
          const QString why = f.errorString();
          d->DropFile();
          throw EPointsList(TMsg::PtsWriteFailed, {QDir(d->folder).filePath(d->name), why});
        }
        // Readable by group and others like an ordinary file, not only by the owner.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
        f.close();
        const QString target = QDir(d->folder).filePath(d->name);
        // std::rename replaces a file already at the target name.
        if (std::rename(QFile::encodeName(f.fileName()).constData(),
                        QFile::encodeName(target).constData()) != 0) {
          d->DropFile();
          throw EPointsList(TMsg::PtsRenameFailed, {d->name});
        }
        // Auto-removal is turned off since the file now lives under its target name.
        f.setAutoRemove(false);
        d->file.reset();
        fRetrieved = target;
        // A final call with done equal to total marks completion.
        if (d->progress) d->progress(d->received, d->received);
        break;
      }
      default: break;
    }
    return true;
  }
  return false;
}

void TFtpClient::Wait(const std::function<bool()>& interrupted) {
  // Pump's exceptions pass straight out of Wait.
  while (!Pump()) {
    if (interrupted && interrupted()) {
      Cancel();
      throw EPointsList(TMsg::PtsCancelled);
    }
    // Waits for socket activity on curl's own sockets only, or up to 100 ms.
    curl_multi_poll(d->multi, nullptr, 0, 100, nullptr);
  }
}

void TFtpClient::Cancel() {
  if (!d->running) return;
  // Set for the Progress callback; Begin clears it for the next operation.
  d->cancelled = true;
  // Drop the transfer at once: the connection goes with it, nothing of the file stays.
  curl_multi_remove_handle(d->multi, d->easy);
  d->running = false;
  // The easy handle is destroyed rather than reset so its connection closes; the next Begin
  // creates a new one.
  curl_easy_cleanup(d->easy);
  d->easy = nullptr;
  d->DropFile();
}

void TFtpClient::Close() {
  if (d->running) Cancel();
  if (d->easy) {
    curl_easy_cleanup(d->easy);
    d->easy = nullptr;
  }
  if (d->multi) {
    curl_multi_cleanup(d->multi);  // closes the pooled connection with QUIT
    d->multi = nullptr;
  }
}
