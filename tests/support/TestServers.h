#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

#include "support/PeerProcess.h"

// Real peers for the HTTP tests, all on 127.0.0.1 and on ports chosen at run time, each with its
// files in a temporary folder of its own that disappears with the object. A peer that cannot be
// started makes start() return false; the test then fails with the peer's log (Log()).
//
//   TestCertificates certs;                     // a CA and a server certificate for 127.0.0.1
//   TestNginx web;
//   web.WriteFile("liveupdate/KorvelTV/Updates.txt", "[KorvelTV]\r\nVersion=9.0.0.18\r\n");
//   web.Locations = "location = /gone { return 404; }";
//   ASSERT_TRUE(web.Start(&certs)) << web.Log();  // certs: also serve https
//   cli.URL = web.Url("/liveupdate/KorvelTV/Updates.txt");
//   cli.CaFile = certs.CaFile();  cli.URL = web.TlsUrl("/...");
//
//   TestTinyproxy proxy;  ASSERT_TRUE(proxy.Start()) << proxy.Log();
//   cli.Proxy = "127.0.0.1";  cli.ProxyPort = QString::number(proxy.Port());
//   EXPECT_TRUE(proxy.Log().contains("GET http://..."));
//
//   RawHttpServer raw;  raw.Response = "HTTP/1.0 200 OK\r\nContent-Length:1234\r\n\r\n";
//   ASSERT_TRUE(raw.Listen());  cli.URL = raw.Url("/x");
//
// RawHttpServer lives in the test's own thread: it answers while the client under test runs its
// event loop, which every request of our client does.

// A free TCP port on 127.0.0.1 at the moment of asking. A peer that loses the race for it is
// started again on another port.
quint16 FreeLoopbackPort();

// A test certificate authority and a server certificate for 127.0.0.1 and localhost, made with
// the openssl command in a temporary folder. Valid for two days.
class TestCertificates {
 public:
  TestCertificates();
  bool Ok() const { return ok_; }
  QString CaFile() const { return dir_.filePath(QStringLiteral("ca.crt")); }
  QString CertFile() const { return dir_.filePath(QStringLiteral("server.crt")); }
  QString KeyFile() const { return dir_.filePath(QStringLiteral("server.key")); }
  const QString& Log() const { return log_; }

 private:
  QTemporaryDir dir_;
  bool ok_ = false;
  QString log_;
};

// nginx serving the folder Root() at http://127.0.0.1:Port()/ (and, with certificates, the same
// at https://localhost:TlsPort()/), one process, no master, no user switch, logs in its folder.
// The https side is named by its host name: curl's Schannel matches a certificate's DNS names
// alone, not its IP addresses.
class TestNginx {
 public:
  TestNginx();
  ~TestNginx();
  TestNginx(const TestNginx&) = delete;
  TestNginx& operator=(const TestNginx&) = delete;

  // Extra text inside the http server block, and inside the https one. "@PORT@" and "@TLSPORT@"
  // are replaced by the two ports, so a location can send a redirection to the other server.
  QString Locations;
  QString TlsLocations;

  // A file below Root(), folders made as needed.
  void WriteFile(const QString& relative, const QByteArray& bytes) const;
  QString Root() const { return dir_.filePath(QStringLiteral("www")); }

  bool Start(const TestCertificates* tls = nullptr);
  void Stop();

  quint16 Port() const { return port_; }
  quint16 TlsPort() const { return tlsPort_; }
  QString Url(const QString& path) const;
  QString TlsUrl(const QString& path) const;
  // The error log, the access log and nginx's own output.
  QString Log() const;
  QString AccessLog() const;
  // The body bytes sent for the last logged GET of path; -1 while none is logged. nginx logs a
  // request once it has ended, also when the client went away early.
  qint64 BodyBytesSent(const QString& path) const;

 private:
  bool StartOnce(const TestCertificates* tls);
  QTemporaryDir dir_;
  PeerProcess process_;
  quint16 port_ = 0;
  quint16 tlsPort_ = 0;
};

// tinyproxy as the HTTP proxy, logging every request at level Info into Log().
class TestTinyproxy {
 public:
  TestTinyproxy();
  ~TestTinyproxy();
  TestTinyproxy(const TestTinyproxy&) = delete;
  TestTinyproxy& operator=(const TestTinyproxy&) = delete;

  bool Start();
  void Stop();
  quint16 Port() const { return port_; }
  QString Log() const;

 private:
  bool StartOnce();
  QTemporaryDir dir_;
  PeerProcess process_;
  quint16 port_ = 0;
};

// A minimal HTTP server in the test's thread that answers every request with the fixed bytes of
// Response and closes the connection, for answers a real server would not give (no
// Content-Length, "Content-Length:1234" without the blank). With Stall set it accepts and reads
// but never answers. Requests() holds the request heads received, in order.
class RawHttpServer : public QObject {
  Q_OBJECT
 public:
  QByteArray Response;
  // The answer to HEAD requests, when set; Response otherwise. A size query can so learn one size
  // and the transfer get another body.
  QByteArray HeadResponse;
  bool Stall = false;

  bool Listen();
  quint16 Port() const { return server_.serverPort(); }
  QString Url(const QString& path) const;
  const QList<QByteArray>& Requests() const { return requests_; }

 private:
  void Accept();
  QTcpServer server_;
  QList<QByteArray> requests_;
};

// Blocks until a TCP connection to 127.0.0.1:port succeeds or the process ends or the deadline
// passes; true when connected with the process still running.
bool WaitForListening(PeerProcess& process, quint16 port, int deadlineMs);
