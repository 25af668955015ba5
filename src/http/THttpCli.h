#pragma once

#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "common/KorvelError.h"

// The HTTP error: a final status of 400 or more (other than 401 and 407), or a transport failure
// reported as 404 with a fixed reason phrase.
class EHttpException : public KorvelError {
 public:
  EHttpException(int statusCode, QString reasonPhrase)
      : KorvelError(reasonPhrase),
        statusCode_(statusCode),
        reasonPhrase_(std::move(reasonPhrase)) {}
  int StatusCode() const { return statusCode_; }
  const QString& ReasonPhrase() const { return reasonPhrase_; }

 private:
  int statusCode_;
  QString reasonPhrase_;
};

// The update subsystem's HTTP client, over libcurl. A request is a blocking call that keeps the Qt
// event loop of the calling (user-interface) thread running: windows repaint, timers tick, buttons
// work, and DocData arrives on that thread while the call waits. The process sleeps while no bytes
// arrive.
//
// Fixed settings: HTTP/1.0 requests, the user-agent and Accept texts below, "Pragma: no-cache",
// redirections followed (at most LocationChangeMaxCount, http and https only, never from https to
// http), TLS verified against the system's certificates, no proxy from the environment. A
// transfer that receives nothing for 60 s fails as a broken connection.
//
// Failures raise EHttpException: a final status >= 400 other than 401/407 with the server's
// status and reason phrase; a name that does not resolve: 404 "can't resolve hostname to IP
// address"; a refused or failed connection: 404 "can't connect: " + the system's error text; a
// connection that breaks off (closed early, fewer bytes than announced, nothing at all): 404
// "Connection lost: " + the reason; an abort: 404 "Connection aborted on request". 401 and 407
// count as success, their body is kept.
class THttpCli : public QObject {
  Q_OBJECT
 public:
  explicit THttpCli(QObject* parent = nullptr);
  ~THttpCli() override;

  // Request settings.
  QString URL;
  QString Proxy;  // proxy host; empty: direct connections, whatever the shell sets
  QString ProxyPort = QStringLiteral("80");
  QString Agent = QStringLiteral("Mozilla/4.0 (compatible; ICS)");
  QString Accept = QStringLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
  bool NoCache = true;
  bool FollowRelocation = true;
  int LocationChangeMaxCount = 5;
  // Certificate authorities that https servers are verified against; empty: the system's store.
  // Tests point it at a file of their own; verification itself can never be switched off.
  QString CaFile;
  // Seconds without a received byte after which the connection counts as broken.
  int NoDataTimeout = 60;
  // The most body bytes a request takes; 0: no bound. A body that passes it is cut there: the
  // transfer ends at once, the rest is never read, and the request returns with the first
  // MaxBodySize bytes written and BodyCut() true.
  qint64 MaxBodySize = 0;

  // Where the response body goes; the caller owns, opens, closes and detaches it.
  QIODevice* RcvdStream = nullptr;

  // Blocking requests; they raise EHttpException as above.
  void Get();
  void Head();
  // Ends the running request; the waiting Get/Head then raises 404 "Connection aborted on
  // request". Safe to call from a handler that runs inside the wait, and when nothing runs.
  void Abort();
  // Drops the connection; errors are ignored.
  void CloseAsync();

  // Results of the last request.
  int StatusCode() const { return statusCode_; }
  const QString& ReasonPhrase() const { return reasonPhrase_; }
  // The raw response header lines of the final response, in the order received, without line ends.
  const QStringList& RcvdHeader() const { return rcvdHeader_; }
  // Body bytes received so far by the running (or last) request.
  qint64 RcvdCount() const { return rcvdCount_; }
  // The body passed MaxBodySize and was cut there.
  bool BodyCut() const { return bodyCut_; }
  // The request was ended by Abort() or by the end of the application.
  bool Aborted() const { return aborted_; }
  bool Busy() const { return busy_; }

 Q_SIGNALS:
  // A piece of the body has arrived and been written to RcvdStream; RcvdCount() is up to date.
  void DocData(qint64 rcvdCount);

 private:
  class Transfer;
  void Run(bool head);

  int statusCode_ = 0;
  QString reasonPhrase_;
  QStringList rcvdHeader_;
  qint64 rcvdCount_ = 0;
  bool bodyCut_ = false;
  bool aborted_ = false;
  bool busy_ = false;
  std::unique_ptr<Transfer> transfer_;
};
