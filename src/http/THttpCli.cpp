#include "http/THttpCli.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace {

// Requests may run on any thread, and older libcurl versions do not guard their global
// initialisation against two at once. The state lives as long as the process.
void InitialiseCurlOnce() {
  static CURLcode result = CURLE_OK;
  static std::once_flag once;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK)
    throw KorvelError(QStringLiteral("HTTP client: libcurl cannot be initialised: %1")
                          .arg(QString::fromUtf8(curl_easy_strerror(result))));
}

QString CurlErrorText(CURLcode code, const char* buffer) {
  if (buffer != nullptr && buffer[0] != '\0') return QString::fromUtf8(buffer);
  return QString::fromUtf8(curl_easy_strerror(code));
}

bool IsHttpScheme(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

// One transfer of one URL: a curl multi handle with a single easy handle, driven by socket
// notifiers and a timer on the calling thread's event loop, so the thread sleeps between events.
// Redirections are not followed by curl: the client follows them itself, so that it can count
// them, refuse a step down from https to http, and keep only the final response's headers.
class THttpCli::Transfer : public QObject {
 public:
  Transfer(THttpCli& cli, const QString& url, bool head) : cli_(cli), url_(url), head_(head) {}

  ~Transfer() override {
    if (easy_ != nullptr) {
      if (multi_ != nullptr) curl_multi_remove_handle(multi_, easy_);
      curl_easy_cleanup(easy_);
    }
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    if (headers_ != nullptr) curl_slist_free_all(headers_);
  }

  // Runs the transfer to its end in a local event loop.
  void Run() {
    Setup();
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Action(CURL_SOCKET_TIMEOUT, 0); });
    timer_.setSingleShot(true);
    // Ending the application ends every event loop of this thread; aboutToQuit is the other way in.
    QMetaObject::Connection quitConnection;
    if (QCoreApplication* app = QCoreApplication::instance())
      quitConnection =
          QObject::connect(app, &QCoreApplication::aboutToQuit, this, [this] { Stop(); });
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
      throw KorvelError(QStringLiteral("HTTP client: cannot start the transfer"));
    if (!done_ && !aborted_) loop_.exec();
    QObject::disconnect(quitConnection);
    if (!done_) aborted_ = true;  // the loop was ended from outside: the application is ending
    DisableAll();
  }

  void Stop() {
    aborted_ = true;
    DisableAll();
    loop_.quit();
  }

  bool aborted_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  long osErrno_ = 0;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  bool isRedirect_ = false;  // the last response was a redirection with a location
  CURL* easy_ = nullptr;

 private:
  void Setup() {
    InitialiseCurlOnce();
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (multi_ == nullptr || easy_ == nullptr)
      throw KorvelError(QStringLiteral("HTTP client: out of memory"));
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Transfer::SocketCallback);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Transfer::TimerCallback);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);

    const QByteArray url = url_.toUtf8();
    curl_easy_setopt(easy_, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // Larger reads than curl's 16 KB: fewer calls and data events on a fast line.
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, cli_.Agent.toUtf8().constData());
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!cli_.CaFile.isEmpty())
      curl_easy_setopt(easy_, CURLOPT_CAINFO, cli_.CaFile.toLocal8Bit().constData());
    // A connection that stays silent this long is broken, during the connect and afterwards.
    const long silence = cli_.NoDataTimeout > 0 ? cli_.NoDataTimeout : 60;
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, silence);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, silence);
    if (head_) curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);

    // An empty proxy string means "no proxy", and an empty no-proxy list means "no exceptions":
    // both keep the shell's http_proxy, https_proxy, all_proxy and no_proxy out of the request.
    if (cli_.Proxy.isEmpty()) {
      curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    } else {
      bool ok = false;
      const uint port = cli_.ProxyPort.trimmed().toUInt(&ok);
      if (!ok || port == 0 || port > 65535)
        throw EHttpException(404, QStringLiteral("can't connect: invalid proxy port"));
      QString host = cli_.Proxy.trimmed();
      if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';
      curl_easy_setopt(easy_, CURLOPT_PROXY, ("http://" + host).toUtf8().constData());
      curl_easy_setopt(easy_, CURLOPT_PROXYPORT, static_cast<long>(port));
      curl_easy_setopt(easy_, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
      curl_easy_setopt(easy_, CURLOPT_NOPROXY, "");
    }

    headers_ = curl_slist_append(headers_, ("Accept: " + cli_.Accept).toUtf8().constData());
    if (cli_.NoCache) headers_ = curl_slist_append(headers_, "Pragma: no-cache");
    headers_ = curl_slist_append(headers_, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);

    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::HeaderCallback);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::WriteCallback);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  }

  static int SocketCallback(CURL*, curl_socket_t socket, int what, void* self, void*) {
    static_cast<Transfer*>(self)->WatchSocket(socket, what);
    return 0;
  }

  static int TimerCallback(CURLM*, long timeoutMs, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    if (timeoutMs < 0)
      transfer->timer_.stop();
    else if (!transfer->aborted_ && !transfer->done_)
      transfer->timer_.start(static_cast<int>(std::min(timeoutMs, 24L * 3600 * 1000)));
    return 0;
  }

  struct Watch {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
  };

  void WatchSocket(curl_socket_t socket, int what) {
    if (what == CURL_POLL_REMOVE) {
      auto found = watches_.find(socket);
      if (found == watches_.end()) return;
      // The notifier may be the one whose signal is being delivered: retire it, delete it later.
      for (auto* notifier : {found->second.read.release(), found->second.write.release()}) {
        if (notifier == nullptr) continue;
        notifier->setEnabled(false);
        notifier->deleteLater();
      }
      watches_.erase(found);
      return;
    }
    Watch& watch = watches_[socket];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantRead && !watch.read) {
      // Children of the transfer: one retired while no event loop deletes it still goes with it.
      watch.read = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read, this);
      QObject::connect(watch.read.get(), &QSocketNotifier::activated, this,
                       [this, socket] { Action(socket, CURL_CSELECT_IN); });
    }
    if (wantWrite && !watch.write) {
      watch.write = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write, this);
      QObject::connect(watch.write.get(), &QSocketNotifier::activated, this,
                       [this, socket] { Action(socket, CURL_CSELECT_OUT); });
    }
    if (watch.read) watch.read->setEnabled(wantRead && !aborted_);
    if (watch.write) watch.write->setEnabled(wantWrite && !aborted_);
  }

  void DisableAll() {
    timer_.stop();
    for (auto& [socket, watch] : watches_) {
      if (watch.read) watch.read->setEnabled(false);
      if (watch.write) watch.write->setEnabled(false);
    }
  }

  void Action(curl_socket_t socket, int events) {
    if (aborted_ || done_ || inAction_) return;
    int running = 0;
    inAction_ = true;
    budget_ = kBytesPerTurn;
    curl_multi_socket_action(multi_, socket, events, &running);
    inAction_ = false;
    AfterCurl();
  }

  // A paused transfer goes on in a later turn of the event loop, after timers and input.
  void Resume() {
    if (aborted_ || done_ || inAction_) return;
    inAction_ = true;
    budget_ = kBytesPerTurn;
    curl_easy_pause(easy_, CURLPAUSE_CONT);
    inAction_ = false;
    AfterCurl();
  }

  void AfterCurl() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      result_ = message->data.result;
      curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno_);
      done_ = true;
    }
    if (paused_ && !done_) {
      paused_ = false;
      QTimer::singleShot(0, this, [this] { Resume(); });
    }
    // Data events go out only now, outside curl's callbacks, so a handler may run its own event
    // loop (a message box) without curl being entered twice.
    DeliverDocData();
    if (done_) {
      DisableAll();
      loop_.quit();
    }
  }

  void DeliverDocData() {
    if (delivering_) return;  // the outer delivery goes on with these, in order
    delivering_ = true;
    QPointer<Transfer> alive(this);
    while (!pending_.empty()) {
      const qint64 count = pending_.front();
      pending_.pop_front();
      Q_EMIT cli_.DocData(count);
      if (!alive) return;
    }
    delivering_ = false;
  }

  static size_t HeaderCallback(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    const size_t bytes = size * count;
    QByteArray line(data, static_cast<qsizetype>(bytes));
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    transfer->HeaderLine(line);
    return bytes;
  }

  void HeaderLine(const QByteArray& raw) {
    const QString line = QString::fromLatin1(raw);
    if (line.startsWith(QLatin1String("HTTP/"))) {
      // A new response begins (after an interim 1xx one): only the final response's lines stay.
      cli_.rcvdHeader_.clear();
      hasLocation_ = false;
      isRedirect_ = false;
      const QStringList parts = line.split(u' ');
      cli_.statusCode_ = parts.size() > 1 ? parts[1].toInt() : 0;
      cli_.reasonPhrase_ = parts.size() > 2 ? line.section(u' ', 2) : QString();
      cli_.rcvdHeader_.append(line);
      return;
    }
    if (line.isEmpty()) {
      const int status = cli_.statusCode_;
      isRedirect_ = cli_.FollowRelocation && hasLocation_ && status >= 300 && status < 400;
      return;
    }
    if (line.startsWith(QLatin1String("location:"), Qt::CaseInsensitive)) hasLocation_ = true;
    cli_.rcvdHeader_.append(line);
  }

  static size_t WriteCallback(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    const size_t bytes = size * count;
    if (transfer->aborted_) return 0;
    if (transfer->isRedirect_) return bytes;  // the body of a redirection is never kept
    // On a fast line curl would go on reading for a long while in one call; a pause hands the
    // thread back to the event loop, and curl keeps this piece for when it resumes.
    if (transfer->budget_ <= 0) {
      transfer->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    transfer->budget_ -= static_cast<qint64>(bytes);
    THttpCli& cli = transfer->cli_;
    qint64 take = static_cast<qint64>(bytes);
    if (cli.MaxBodySize > 0 && cli.rcvdCount_ + take > cli.MaxBodySize) {
      take = cli.MaxBodySize - cli.rcvdCount_;
      transfer->bodyCut_ = true;
    }
    if (QIODevice* stream = cli.RcvdStream; stream != nullptr && take > 0) {
      if (stream->write(data, take) != take) {
        transfer->writeFailed_ = true;
        return 0;
      }
    }
    if (take > 0) {
      cli.rcvdCount_ += take;
      transfer->pending_.push_back(cli.rcvdCount_);
    }
    // Past the bound the transfer ends here: a short count stops curl before it reads on.
    return transfer->bodyCut_ ? 0 : bytes;
  }

 public:
  bool writeFailed_ = false;
  bool bodyCut_ = false;

 private:
  THttpCli& cli_;
  QString url_;
  bool head_;
  CURLM* multi_ = nullptr;
  curl_slist* headers_ = nullptr;
  QEventLoop loop_;
  QTimer timer_;
  std::map<curl_socket_t, Watch> watches_;
  std::deque<qint64> pending_;
  bool inAction_ = false;
  bool delivering_ = false;
  bool paused_ = false;
  // Body bytes taken in one turn of the event loop: about 3 ms of work at loopback speed.
  static constexpr qint64 kBytesPerTurn = 256 * 1024;
  qint64 budget_ = kBytesPerTurn;
  bool hasLocation_ = false;
};

THttpCli::THttpCli(QObject* parent) : QObject(parent) {}
THttpCli::~THttpCli() = default;

void THttpCli::Get() { Run(false); }
void THttpCli::Head() { Run(true); }

void THttpCli::Abort() {
  if (transfer_) transfer_->Stop();
}

// Every request has its own connection, closed when the request ends; closing is aborting.
void THttpCli::CloseAsync() { Abort(); }

void THttpCli::Run(bool head) {
  if (busy_) throw KorvelError(QStringLiteral("HTTP client: a request is already running"));
  busy_ = true;
  statusCode_ = 0;
  reasonPhrase_.clear();
  rcvdHeader_.clear();
  rcvdCount_ = 0;
  bodyCut_ = false;
  aborted_ = false;
  struct Idle {
    THttpCli& cli;
    ~Idle() {
      cli.transfer_.reset();
      cli.busy_ = false;
    }
  } idle{*this};

  QString url = URL;
  int relocations = 0;
  for (;;) {
    transfer_ = std::make_unique<Transfer>(*this, url, head);
    transfer_->Run();
    Transfer& transfer = *transfer_;
    if (transfer.aborted_) {
      aborted_ = true;
      throw EHttpException(404, QStringLiteral("Connection aborted on request"));
    }
    if (transfer.writeFailed_)
      throw KorvelError(QStringLiteral("HTTP client: cannot write the received data"));
    if (transfer.bodyCut_) {
      bodyCut_ = true;
      break;
    }
    switch (transfer.result_) {
      case CURLE_OK:
        break;
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        throw EHttpException(404, QStringLiteral("can't resolve hostname to IP address"));
      case CURLE_COULDNT_CONNECT:
        throw EHttpException(
            404,
            QStringLiteral("can't connect: ") +
                (transfer.osErrno_ != 0 ? qt_error_string(static_cast<int>(transfer.osErrno_))
                                        : CurlErrorText(transfer.result_, transfer.errorBuffer_)));
      case CURLE_OPERATION_TIMEDOUT:
        throw EHttpException(
            404, QStringLiteral("Connection lost: no data received for %1 s").arg(NoDataTimeout));
      case CURLE_PARTIAL_FILE:
      case CURLE_GOT_NOTHING:
      case CURLE_RECV_ERROR:
      case CURLE_SEND_ERROR:
        throw EHttpException(404, QStringLiteral("Connection lost: ") +
                                      CurlErrorText(transfer.result_, transfer.errorBuffer_));
      default:
        // Everything else that ends a transfer (TLS refused, connection reset, a malformed
        // response) leaves the caller without a document, as a failed connection does.
        throw EHttpException(404, QStringLiteral("can't connect: ") +
                                      CurlErrorText(transfer.result_, transfer.errorBuffer_));
    }
    if (transfer.isRedirect_) {
      char* next = nullptr;
      curl_easy_getinfo(transfer.easy_, CURLINFO_REDIRECT_URL, &next);
      if (next != nullptr) {
        if (++relocations > LocationChangeMaxCount)
          throw EHttpException(statusCode_, QStringLiteral("Too many redirections"));
        const QUrl from(url);
        const QUrl to(QString::fromUtf8(next));
        if (!IsHttpScheme(to.scheme()))
          throw EHttpException(statusCode_,
                               QStringLiteral("Redirection to another protocol refused"));
        if (from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"))
          throw EHttpException(statusCode_,
                               QStringLiteral("Redirection from https to http refused"));
        url = QString::fromUtf8(next);
        continue;
      }
    }
    break;
  }
  if (statusCode_ >= 400 && statusCode_ != 401 && statusCode_ != 407)
    throw EHttpException(statusCode_, reasonPhrase_);
}
