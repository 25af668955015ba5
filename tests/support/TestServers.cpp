/*
 * Runs real openssl, nginx and tinyproxy processes for the tests, plus a small HTTP server inside
 * the test itself. Both server wrappers follow one path: stop the old process, pick ports, write a
 * configuration into the temporary folder, start the program, then poll until the port accepts
 * connections. Because a port is picked before the peer binds it, a start can fail by chance and
 * is repeated with fresh ports. Logs are read back from files in the same folder, so they stay
 * readable after a failed start.
 */
#include "support/TestServers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

namespace {

constexpr int kStartAttempts = 5;
constexpr int kStartDeadlineMs = 10000;

// An unreadable file gives an empty string, so the Log() methods can be called before a first
// start.
QString ReadText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

bool WriteText(const QString& path, const QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(text.toUtf8()) >= 0;
}

// The output is appended whatever the result, so the caller's log also explains a failure. The
// exit code counts only once the command has finished within 30 seconds.
bool RunOpenssl(const QStringList& arguments, const QString& folder, QString& log) {
  PeerProcess process;
  process.SetWorkingDirectory(folder);
  process.Start(QStringLiteral("openssl"), arguments);
  const bool finished = process.WaitForFinished(30000);
  log += QString::fromUtf8(process.StandardOutput() + process.StandardError());
  return finished && process.ExitCode() == 0;
}

// Asks first and kills after five seconds. The wait after Kill() lets the process go before its
// ports and files are used again.
void StopProcess(PeerProcess& process) {
  if (!process.IsRunning()) return;
  process.Terminate();
  if (!process.WaitForFinished(5000)) {
    process.Kill();
    process.WaitForFinished(5000);
  }
}

}  // namespace

// Port 0 lets the system choose. The probe closes on return, which frees the port for the peer but
// also for any other program. Returns 0 when listening fails.
quint16 FreeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress(QHostAddress::LocalHost), 0)) return 0;
  return probe.serverPort();
}

bool WaitForListening(PeerProcess& process, quint16 port, int deadlineMs) {
  const QDeadlineTimer deadline(deadlineMs);
  while (!deadline.hasExpired()) {
    if (!process.IsRunning()) return false;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // The process is checked again after connecting, because another program may hold the port
    // while our peer is failing to bind it and exiting.
    if (socket.waitForConnected(200)) return process.IsRunning();
    // Waits on the process rather than sleeping: a peer that dies ends the wait at once.
    process.WaitForFinished(50);
  }
  return false;
}

TestCertificates::TestCertificates() {
  const QString folder = dir_.path();
  // RSA keys: Wine's certificate check rejects an ECDSA signature whose r or s is shorter than
  // the curve's size (one certificate in about a hundred), which Windows takes.
  const QStringList key = {QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                           QStringLiteral("-nodes")};
  // Written before the openssl commands because the last one reads it through -extfile. It names
  // both the address used by Url() and the host name used by TlsUrl().
  WriteText(dir_.filePath(QStringLiteral("server.ext")),
            QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                           "basicConstraints=critical,CA:FALSE\n"
                           "keyUsage=critical,digitalSignature\n"
                           "extendedKeyUsage=serverAuth\n"));
  // Each command needs files from those before it: the CA key and certificate, then the server's
  // key and request, then the request signed by that CA. The && chain stops at the first failure.
  // The bare file names resolve because RunOpenssl works inside the folder.
  ok_ = RunOpenssl(
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key +
                QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                            QStringLiteral("-out"), QStringLiteral("ca.crt"),
                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=Korvel Test CA"), QStringLiteral("-addext"),
                            QStringLiteral("basicConstraints=critical,CA:TRUE"),
                            QStringLiteral("-addext"),
                            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
            folder, log_) &&
        RunOpenssl(QStringList{QStringLiteral("req")} + key +
                       QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                   QStringLiteral("-out"), QStringLiteral("server.csr"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                   folder, log_) &&
        RunOpenssl(
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
             QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
             QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
             QStringLiteral("-out"), QStringLiteral("server.crt"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
            folder, log_);
}

TestNginx::TestNginx() { QDir(dir_.path()).mkpath(QStringLiteral("www")); }
// Stops nginx before the members are destroyed, so the temporary folder is removed only after the
// process has been told to end.
TestNginx::~TestNginx() { Stop(); }

void TestNginx::WriteFile(const QString& relative, const QByteArray& bytes) const {
  const QString path = Root() + u'/' + relative;
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write a served file");
  file.write(bytes);
}

QString TestNginx::Url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}
QString TestNginx::TlsUrl(const QString& path) const {
  return QStringLiteral("https://localhost:%1%2").arg(tlsPort_).arg(path);
}

QString TestNginx::Log() const {
  return ReadText(dir_.filePath(QStringLiteral("error.log"))) +
         ReadText(dir_.filePath(QStringLiteral("output.log")));
}
QString TestNginx::AccessLog() const {
  return ReadText(dir_.filePath(QStringLiteral("access.log")));
}

// The opening quote and the closing blank make the match exact, so "/a" does not match a request
// for "/a.txt". A query string must be part of path.
qint64 TestNginx::BodyBytesSent(const QString& path) const {
  // The combined format: ... "GET /path HTTP/1.0" 200 <body bytes> "referer" "agent"
  const QString request = QStringLiteral("\"GET ") + path + u' ';
  qint64 sent = -1;
  for (const QString& line : AccessLog().split(u'\n')) {
    const qsizetype at = line.indexOf(request);
    if (at < 0) continue;
    const qsizetype close = line.indexOf(u'"', at + 1);
    // For ... "GET /a HTTP/1.0" 200 512 "-" "-" the text after the closing quote splits into
    // "200", "512" and so on, and field 1 gives 512. The loop runs on, so a later request replaces
    // the value.
    const QStringList fields = line.mid(close + 1).trimmed().split(u' ');
    sent = fields.value(1).toLongLong();
  }
  return sent;
}

bool TestNginx::Start(const TestCertificates* tls) {
  for (int attempt = 0; attempt < kStartAttempts; ++attempt)
    if (StartOnce(tls)) return true;
  return false;
}

// Both ports are settled before any text is built, since each server's locations may name the
// other's port. Without certificates tlsPort_ is 0.
bool TestNginx::StartOnce(const TestCertificates* tls) {
  Stop();
  port_ = FreeLoopbackPort();
  tlsPort_ = tls != nullptr ? FreeLoopbackPort() : 0;
  const QString d = dir_.path();
  const QString h = HostPath(d);  // the folder as nginx knows it
  auto ports = [this](QString text) {
    return text.replace(QLatin1String("@PORT@"), QString::number(port_))
        .replace(QLatin1String("@TLSPORT@"), QString::number(tlsPort_));
  };
  // master_process off: one process that stays the user who started it, so the served folder in
  // a private temporary directory is readable also when the tests run as root.
  QString conf = QStringLiteral(
                     "master_process off;\n"
                     "worker_processes 1;\n"
                     "events { worker_connections 64; }\n"
                     "http {\n"
                     "  access_log %1/access.log;\n"
                     "  client_body_temp_path %1/body; proxy_temp_path %1/proxy;\n"
                     "  fastcgi_temp_path %1/fastcgi; uwsgi_temp_path %1/uwsgi;\n"
                     "  scgi_temp_path %1/scgi;\n"
                     "  types { text/plain txt; }\n"
                     "  default_type application/octet-stream;\n"
                     "  server {\n"
                     "    listen 127.0.0.1:%2;\n"
                     "    root %1/www;\n"
                     "%3\n"
                     "  }\n")
                     .arg(h)
                     .arg(port_)
                     .arg(ports(Locations));
  // The four strings go in with one arg() call, so percent signs in the location text or the paths
  // are not read as placeholders.
  if (tls != nullptr)
    conf += QStringLiteral(
                "  server {\n"
                "    listen 127.0.0.1:%1 ssl;\n"
                "    ssl_certificate %2;\n"
                "    ssl_certificate_key %3;\n"
                "    root %4/www;\n"
                "%5\n"
                "  }\n")
                .arg(tlsPort_)
                .arg(HostPath(tls->CertFile()), HostPath(tls->KeyFile()), h, ports(TlsLocations));
  // Closes the http block opened in the first piece, after the optional https server.
  conf += QStringLiteral("}\n");
  if (!WriteText(d + QStringLiteral("/nginx.conf"), conf)) return false;
  process_.SetOutputFile(d + QStringLiteral("/output.log"));
  // "daemon off" keeps nginx as the process started here, so IsRunning() and Stop() act on the
  // server itself.
  process_.Start(QStringLiteral("nginx"),
                 {QStringLiteral("-p"), h, QStringLiteral("-c"), h + QStringLiteral("/nginx.conf"),
                  QStringLiteral("-g"),
                  QStringLiteral("daemon off; pid %1/nginx.pid; error_log %1/error.log;").arg(h)});
  if (!process_.WaitForStarted(kStartDeadlineMs)) return false;
  if (!WaitForListening(process_, port_, kStartDeadlineMs)) return false;
  // The https port is checked with a plain TCP connection; no TLS handshake takes place.
  return tls == nullptr || WaitForListening(process_, tlsPort_, kStartDeadlineMs);
}

void TestNginx::Stop() { StopProcess(process_); }

TestTinyproxy::TestTinyproxy() = default;
TestTinyproxy::~TestTinyproxy() { Stop(); }

QString TestTinyproxy::Log() const {
  return ReadText(dir_.filePath(QStringLiteral("tinyproxy.log"))) +
         ReadText(dir_.filePath(QStringLiteral("output.log")));
}

bool TestTinyproxy::Start() {
  for (int attempt = 0; attempt < kStartAttempts; ++attempt)
    if (StartOnce()) return true;
  return false;
}

// Works like TestNginx::StartOnce: a fresh port and configuration each time, with -d keeping
// tinyproxy in the foreground so that process_ stays the proxy.
bool TestTinyproxy::StartOnce() {
  Stop();
  port_ = FreeLoopbackPort();
  const QString d = dir_.path();
  const QString conf = QStringLiteral(
                           "Port %1\n"
                           "Listen 127.0.0.1\n"
                           "Timeout 60\n"
                           "LogFile \"%2/tinyproxy.log\"\n"
                           "LogLevel Info\n"
                           "MaxClients 20\n"
                           "Allow 127.0.0.1\n")
                           .arg(port_)
                           .arg(HostPath(d));
  if (!WriteText(d + QStringLiteral("/tinyproxy.conf"), conf)) return false;
  process_.SetOutputFile(d + QStringLiteral("/output.log"));
  process_.Start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"),
                                               HostPath(d + QStringLiteral("/tinyproxy.conf"))});
  if (!process_.WaitForStarted(kStartDeadlineMs)) return false;
  return WaitForListening(process_, port_, kStartDeadlineMs);
}

void TestTinyproxy::Stop() { StopProcess(process_); }

// The listener keeps the port the system gives it, so no retry is needed here. UniqueConnection
// keeps a second Listen() from connecting Accept twice.
bool RawHttpServer::Listen() {
  connect(&server_, &QTcpServer::newConnection, this, &RawHttpServer::Accept, Qt::UniqueConnection);
  return server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

QString RawHttpServer::Url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
}

void RawHttpServer::Accept() {
  // One signal may stand for several waiting connections, so the queue is emptied.
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // A request head can arrive in pieces. Each socket has its own buffer, shared with its handler
    // and kept alive by it between readyRead signals.
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
      if (head->endsWith("\r\n\r\n")) return;  // already answered
      *head += socket->readAll();
      const qsizetype end = head->indexOf("\r\n\r\n");
      if (end < 0) return;
      // Cuts off anything after the blank line: for "GET / HTTP/1.0" end is 14 and 18 bytes stay.
      // The buffer then ends in the blank line, which is what the check at the top uses to ignore
      // later data.
      head->truncate(end + 4);
      requests_.append(*head);
      // The request is already recorded, so a test can see it arrive while the connection stays
      // open unanswered.
      if (Stall) return;
      const bool head_request = head->startsWith("HEAD ");
      socket->write(head_request && !HeadResponse.isEmpty() ? HeadResponse : Response);
      // Closes only after the pending response bytes have been written; the disconnected signal
      // then deletes the socket.
      socket->disconnectFromHost();
    });
  }
}
