/*
 * Drives THttpCli against servers on the local machine and checks the body, status, reason and
 * header lines it reports. One nginx with its certificates is started for the whole suite, while
 * each test gets a new client that writes into a new buffer; a raw server takes its place where
 * the answer must be odd, broken or missing. A test sets URL and options, then calls Get, which
 * runs an event loop until the transfer ends and throws EHttpException on failure. Failures of the
 * connection itself carry status 404 too, so the reason text tells them apart. A test that
 * examines the body of a second request must first empty and rewind the buffer.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <winsock2.h>
#endif

#include "http/THttpCli.h"
#include "support/EventWait.h"
#include "support/TestServers.h"

namespace {

// What the socket layer reports for a port nobody listens on.
#ifdef _WIN32
constexpr int kConnectionRefused = WSAECONNREFUSED;
#else
// qt_error_string turns this number into the system's own wording, which the client's message is
// expected to end with.
constexpr int kConnectionRefused = ECONNREFUSED;
#endif

// Wine's Schannel takes any server certificate when Windows is to check it (no CA file of our
// own), which a Windows PC never does.
bool ServerCertificatesGoUnchecked() {
#ifdef _WIN32
  // Wine's ntdll exports this function and that of Windows does not. The library is loaded in
  // every Windows process, so asking for its handle is enough.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// Builds 6 MiB once and hands out copies that share the bytes. The values drift against the index
// instead of repeating every 256 bytes: index 42 gives 42, but index 43 gives 5633 >> 7, which is
// 44.
QByteArray LargeBody() {
  static const QByteArray body = [] {
    QByteArray bytes(6 << 20, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) >> 7);
    return bytes;
  }();
  return body;
}

// nginx with everything these tests ask of a server: a file, redirection chains, error statuses,
// a slow location and redirections between its http and https sides.
class HttpClientTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. The certificates come first because Start needs them, and
  // the files and locations are in place before the server starts.
  static void SetUpTestSuite() {
    certs_ = new TestCertificates();
    ASSERT_TRUE(certs_->Ok()) << certs_->Log().toStdString();
    web_ = new TestNginx();
    web_->WriteFile(QStringLiteral("files/hello.txt"), "Hallo Korvel\n");
    web_->WriteFile(QStringLiteral("slow/big.bin"), QByteArray(1 << 20, 'x'));
    web_->WriteFile(QStringLiteral("files/large.bin"), LargeBody());
    web_->WriteFile(QStringLiteral("files/huge.bin"), QByteArray(kHugeSize, 'h'));
    // The slow location sends 1000 bytes at full speed and then 200 a second. The rest of the 1
    // MiB file would take well over an hour, so a request for it is sure to be still waiting when
    // a test ends it.
    QString locations = QStringLiteral(
        "location = /hop0 { return 200 \"arrived\\n\"; }\n"
        "location = /error500 { return 500; }\n"
        "location = /auth401 { return 401 \"body of 401\"; }\n"
        "location = /auth407 { return 407 \"body of 407\"; }\n"
        "location /slow/ { limit_rate_after 1000; limit_rate 200; }\n");
    // Each /hopN leads to the one below it, so /hopN takes exactly N redirections to reach /hop0,
    // which answers with the text "arrived".
    for (int hop = 1; hop <= 6; ++hop)
      locations +=
          QStringLiteral("location = /hop%1 { return 302 /hop%2; }\n").arg(hop).arg(hop - 1);
    web_->Locations = locations;
    // Served on the https side: /down leads to plain http, which the client must refuse, and
    // /across stays on https, which it must follow. The words between @ signs stand for the ports
    // of the two sides.
    web_->TlsLocations = QStringLiteral(
        "location = /down { return 302 http://127.0.0.1:@PORT@/files/hello.txt; }\n"
        "location = /across { return 301 https://localhost:@TLSPORT@/files/hello.txt; }\n");
    ASSERT_TRUE(web_->Start(certs_)) << web_->Log().toStdString();
  }
  // The server goes before the certificates it was started with. The pointers are cleared so that
  // nothing dangles if the suite is set up again in the same process.
  static void TearDownTestSuite() {
    delete web_;
    delete certs_;
    web_ = nullptr;
    certs_ = nullptr;
  }

  // The buffer must be open before the client writes to it. The client is given its address only;
  // the fixture keeps the buffer.
  void SetUp() override {
    body_.open(QIODevice::WriteOnly);
    cli_.RcvdStream = &body_;
  }

  // Runs a GET and returns the HTTP error it raised; status -1 when it raised none.
  EHttpException GetFailure() {
    // Only EHttpException is caught; another kind of error passes through and fails the test. As
    // -1 is no HTTP status, a request that succeeded cannot be mistaken for one that failed.
    try {
      cli_.Get();
    } catch (const EHttpException& error) {
      return error;
    }
    return EHttpException(-1, QString());
  }

  // Far more than the kernel's socket buffers on both sides of a loopback connection hold.
  static constexpr qsizetype kHugeSize = 64 << 20;
  // Shared by all tests of the suite, so a test must leave the server as it found it.
  static TestCertificates* certs_;
  static TestNginx* web_;
  THttpCli cli_;
  QBuffer body_;
};

TestCertificates* HttpClientTest::certs_ = nullptr;
TestNginx* HttpClientTest::web_ = nullptr;

TEST_F(HttpClientTest, GetWritesTheBodyAndReportsEveryPieceInOrder) {
  QList<qint64> counts;
  // The count is a running total and not the size of the piece: at each signal it must already
  // equal RcvdCount, and the last one is the full 13 bytes of the file.
  QObject::connect(&cli_, &THttpCli::DocData, [&](qint64 count) {
    counts.append(count);
    EXPECT_EQ(count, cli_.RcvdCount());
  });
  cli_.URL = web_->Url(QStringLiteral("/files/hello.txt"));
  cli_.Get();
  EXPECT_EQ(body_.data(), QByteArray("Hallo Korvel\n"));
  EXPECT_EQ(cli_.StatusCode(), 200);
  EXPECT_EQ(cli_.ReasonPhrase(), QStringLiteral("OK"));
  ASSERT_FALSE(counts.isEmpty());
  EXPECT_EQ(counts.last(), 13);
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_EQ(cli_.RcvdHeader().value(0), QStringLiteral("HTTP/1.1 200 OK"));
  EXPECT_TRUE(cli_.RcvdHeader().contains(QStringLiteral("Content-Length: 13")));
}

// Large enough to be taken in several turns of the event loop; a handler that runs an event loop
// of its own (as a message box does) sees later pieces only after it returns, all in order.
TEST_F(HttpClientTest, ALargeBodyArrivesWholeAndInOrderAroundANestedLoop) {
  QList<qint64> counts;
  bool nested = false;
  QObject::connect(&cli_, &THttpCli::DocData, [&](qint64 count) {
    counts.append(count);
    // Only the first signal opens a loop of its own. Without this flag every later piece would
    // open another one and add its 100 milliseconds.
    if (nested) return;
    nested = true;
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
  });
  cli_.URL = web_->Url(QStringLiteral("/files/large.bin"));
  cli_.Get();
  // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both bodies of 6 MiB on a
  // failure.
  EXPECT_TRUE(body_.data() == LargeBody());
  // At least three pieces are needed, or the checks of their order would prove little.
  ASSERT_GT(counts.size(), 2);
  EXPECT_EQ(counts.last(), LargeBody().size());
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  // No two neighbours are equal. With the sorting above this means that the total grows at every
  // signal.
  EXPECT_EQ(std::adjacent_find(counts.begin(), counts.end()), counts.end());
}

TEST_F(HttpClientTest, RequestCarriesTheFixedHeaders) {
  RawHttpServer raw;
  // The answer announces no length, so the end of the connection marks the end of the body.
  raw.Response = "HTTP/1.0 200 OK\r\n\r\nok";
  ASSERT_TRUE(raw.Listen());
  cli_.URL = raw.Url(QStringLiteral("/liveupdate/KorvelTV/Updates.txt"));
  cli_.Get();
  ASSERT_EQ(raw.Requests().size(), 1);
  const QList<QByteArray> lines = raw.Requests().first().split('\n');
  // Splitting at the line feed leaves the carriage return at the end of each line.
  EXPECT_EQ(lines.first(), "GET /liveupdate/KorvelTV/Updates.txt HTTP/1.0\r");
  const QByteArray head = raw.Requests().first();
  // The line break in front ties the name to the start of a line, so it cannot match inside
  // another header.
  EXPECT_TRUE(head.contains("\r\nUser-Agent: Mozilla/4.0 (compatible; ICS)\r\n")) << head.data();
  EXPECT_TRUE(
      head.contains("\r\nAccept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"))
      << head.data();
  EXPECT_TRUE(head.contains("\r\nPragma: no-cache\r\n")) << head.data();
  EXPECT_EQ(body_.data(), QByteArray("ok"));
}

TEST_F(HttpClientTest, FiveRedirectionsAreFollowedTheSixthIsRefused) {
  cli_.URL = web_->Url(QStringLiteral("/hop5"));
  cli_.Get();
  EXPECT_EQ(body_.data(), QByteArray("arrived\n"));  // no redirection page in the body
  EXPECT_EQ(cli_.StatusCode(), 200);

  // Clearing the bytes does not move the write position, which still stands behind the previous
  // body; seek puts it back to the start.
  body_.buffer().clear();
  body_.seek(0);
  cli_.URL = web_->Url(QStringLiteral("/hop6"));
  const EHttpException error = GetFailure();
  // Five redirections lead from /hop6 to /hop1, whose own 302 is the sixth. The error carries that
  // status, and no redirection page may have reached the body.
  EXPECT_EQ(error.StatusCode(), 302);
  EXPECT_EQ(error.ReasonPhrase(), QStringLiteral("Too many redirections"));
  EXPECT_TRUE(body_.data().isEmpty());
}

TEST_F(HttpClientTest, StatusesFromFourHundredFailExceptAuthentication) {
  struct Case {
    const char* path;
    int status;
    const char* reason;  // nullptr: the request succeeds
    QByteArray body;
  };
  // 401 and 407 count as success: the request raises nothing and the body is delivered, so the
  // caller has to look at StatusCode.
  const Case cases[] = {
      {"/files/missing.txt", 404, "Not Found", {}},
      {"/error500", 500, "Internal Server Error", {}},
      {"/auth401", 401, nullptr, "body of 401"},
      {"/auth407", 407, nullptr, "body of 407"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    body_.buffer().clear();
    body_.seek(0);
    cli_.URL = web_->Url(QString::fromLatin1(c.path));
    const EHttpException error = GetFailure();
    if (c.reason != nullptr) {
      EXPECT_EQ(error.StatusCode(), c.status);
      EXPECT_EQ(error.ReasonPhrase(), QString::fromLatin1(c.reason));
    } else {
      // GetFailure returns -1 when nothing was raised; the real status is then read from the
      // client.
      EXPECT_EQ(error.StatusCode(), -1);
      EXPECT_EQ(cli_.StatusCode(), c.status);
      EXPECT_EQ(body_.data(), c.body);
    }
  }
}

TEST_F(HttpClientTest, TransportFailuresAreReportedAs404) {
  // The top-level domain "invalid" is reserved and never resolves, so this fails at the name
  // lookup, before a connection is tried.
  cli_.URL = QStringLiteral("http://korvel-update.invalid/Updates.txt");
  EHttpException error = GetFailure();
  EXPECT_EQ(error.StatusCode(), 404);
  EXPECT_EQ(error.ReasonPhrase(), QStringLiteral("can't resolve hostname to IP address"));

  // A port nobody listens on lets the lookup succeed and the connection fail.
  cli_.URL = QStringLiteral("http://127.0.0.1:%1/Updates.txt").arg(FreeLoopbackPort());
  error = GetFailure();
  EXPECT_EQ(error.StatusCode(), 404);
  EXPECT_EQ(error.ReasonPhrase(),
            QStringLiteral("can't connect: ") + qt_error_string(kConnectionRefused));
}

TEST_F(HttpClientTest, AbortFromAHandlerEndsTheWaitAtOnceWhileTimersTick) {
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  // The ticks show that the event loop keeps running while Get waits. In 300 milliseconds about 15
  // are due; asking for 5 leaves room for a busy machine.
  ticker.start(20);
  bool aborted = false;
  QTimer::singleShot(300, [&] {
    aborted = true;
    cli_.Abort();
  });
  cli_.URL = web_->Url(QStringLiteral("/slow/big.bin"));
  const EHttpException error = GetFailure();
  EXPECT_EQ(error.StatusCode(), 404);
  EXPECT_EQ(error.ReasonPhrase(), QStringLiteral("Connection aborted on request"));
  EXPECT_TRUE(cli_.Aborted());
  // Rules out an error that came before the timer had called Abort.
  ASSERT_TRUE(aborted);
  EXPECT_GE(ticks, 5);
  // The slow body was arriving, and the wait ended long before all of it had come.
  EXPECT_GT(cli_.RcvdCount(), 0);
  // Far below the 1,048,576 bytes of the file, yet with ample room above what the slow location
  // sends in 300 milliseconds.
  EXPECT_LT(cli_.RcvdCount(), 200000);
  EXPECT_FALSE(cli_.Busy());
}

TEST_F(HttpClientTest, EndingTheApplicationAbortsAWaitingRequest) {
  int status = 0;
  QString reason;
  cli_.URL = web_->Url(QStringLiteral("/slow/big.bin"));
  // The request starts from inside the application's event loop, so that quit arrives while Get is
  // waiting in a loop of its own. The error is caught within the handler, because an exception
  // must not travel through Qt's event loop.
  QTimer::singleShot(0, [&] {
    try {
      cli_.Get();
    } catch (const EHttpException& error) {
      status = error.StatusCode();
      reason = error.ReasonPhrase();
    }
  });
  QTimer::singleShot(300, qApp, &QCoreApplication::quit);
  // Returns only once Get has given up, so a request that ignored the end of the application would
  // keep the test from finishing.
  QCoreApplication::exec();
  EXPECT_EQ(status, 404);
  EXPECT_EQ(reason, QStringLiteral("Connection aborted on request"));
}

TEST_F(HttpClientTest, ASilentServerBreaksTheConnection) {
  RawHttpServer raw;
  raw.Stall = true;
  ASSERT_TRUE(raw.Listen());
  // Shortened so that the test need not sit out the usual wait for a server that takes the
  // connection and says nothing.
  cli_.NoDataTimeout = 1;
  cli_.URL = raw.Url(QStringLiteral("/"));
  const EHttpException error = GetFailure();
  EXPECT_EQ(error.StatusCode(), 404);
  EXPECT_TRUE(error.ReasonPhrase().startsWith(QStringLiteral("Connection lost")))
      << error.ReasonPhrase().toStdString();
}

TEST_F(HttpClientTest, HeaderLinesOfTheFinalResponseAreKeptRaw) {
  RawHttpServer raw;
  // The missing blank after one colon and the extra blanks in the other line must survive; only
  // the line ends are taken off. The 1234 bytes announced never come, which is no error for a HEAD
  // request.
  raw.Response = "HTTP/1.0 200 Fine\r\nContent-Length:1234\r\nX-Odd:  two  blanks \r\n\r\n";
  ASSERT_TRUE(raw.Listen());
  cli_.URL = raw.Url(QStringLiteral("/setup.exe"));
  cli_.Head();
  EXPECT_EQ(cli_.RcvdHeader(),
            QStringList({QStringLiteral("HTTP/1.0 200 Fine"), QStringLiteral("Content-Length:1234"),
                         QStringLiteral("X-Odd:  two  blanks ")}));
  EXPECT_EQ(cli_.ReasonPhrase(), QStringLiteral("Fine"));
  // The request line is 24 characters long, and the 25th is the carriage return that ends it.
  EXPECT_EQ(raw.Requests().value(0).left(25), QByteArray("HEAD /setup.exe HTTP/1.0\r"));
}

TEST_F(HttpClientTest, ProxyCarriesTheRequestAndTheEnvironmentIsIgnored) {
  TestTinyproxy proxy;
  ASSERT_TRUE(proxy.Start()) << proxy.Log().toStdString();
  const QString url = web_->Url(QStringLiteral("/files/hello.txt"));
  cli_.URL = url;
  cli_.Proxy = QStringLiteral("127.0.0.1");
  cli_.ProxyPort = QString::number(proxy.Port());
  cli_.Get();
  EXPECT_EQ(body_.data(), QByteArray("Hallo Korvel\n"));
  // The proxy's log holds the full address, which proves that the request went through it and not
  // straight to the server.
  EXPECT_TRUE(proxy.Log().contains(QStringLiteral("GET ") + url)) << proxy.Log().toStdString();

  // A dead proxy in the environment changes nothing for a client without a proxy.
  const QByteArray dead = QStringLiteral("http://127.0.0.1:%1").arg(FreeLoopbackPort()).toLatin1();
  // HTTP libraries commonly take a proxy from these variables. Nobody listens at this address, so
  // a client that heeded them would fail.
  qputenv("http_proxy", dead);
  qputenv("HTTPS_PROXY", dead);
  qputenv("ALL_PROXY", dead);
  body_.buffer().clear();
  body_.seek(0);
  cli_.Proxy.clear();
  cli_.Get();
  // The environment belongs to the whole process, so the variables would otherwise reach the tests
  // that follow.
  qunsetenv("http_proxy");
  qunsetenv("HTTPS_PROXY");
  qunsetenv("ALL_PROXY");
  EXPECT_EQ(body_.data(), QByteArray("Hallo Korvel\n"));
}

TEST_F(HttpClientTest, HttpsIsVerifiedAndNeverStepsDownToHttp) {
  cli_.URL = web_->TlsUrl(QStringLiteral("/files/hello.txt"));
  EHttpException error(-1, QString());
  // Where the system takes any certificate this request would succeed, so the check is left out
  // there.
  if (!ServerCertificatesGoUnchecked()) {
    error = GetFailure();  // the test CA is not in the system's store
    EXPECT_EQ(error.StatusCode(), 404);
    EXPECT_TRUE(error.ReasonPhrase().startsWith(QStringLiteral("can't connect: ")));
    EXPECT_TRUE(body_.data().isEmpty());
  }

  // From here on the client checks against the test CA, and the same address that was refused
  // before is accepted.
  cli_.CaFile = certs_->CaFile();
  cli_.Get();
  EXPECT_EQ(body_.data(), QByteArray("Hallo Korvel\n"));

  body_.buffer().clear();
  body_.seek(0);
  cli_.URL = web_->TlsUrl(QStringLiteral("/across"));
  cli_.Get();
  EXPECT_EQ(body_.data(), QByteArray("Hallo Korvel\n"));

  body_.buffer().clear();
  body_.seek(0);
  cli_.URL = web_->TlsUrl(QStringLiteral("/down"));
  error = GetFailure();
  // The refusal carries the status of the redirection itself, and nothing from the http side may
  // reach the body.
  EXPECT_EQ(error.StatusCode(), 302);
  EXPECT_EQ(error.ReasonPhrase(), QStringLiteral("Redirection from https to http refused"));
  EXPECT_TRUE(body_.data().isEmpty());
}

TEST_F(HttpClientTest, ABodyOverTheBoundIsCutThere) {
  struct Case {
    qint64 bound;
    QByteArray body;
    bool cut;
  };
  // The bound is inclusive: the file has 13 bytes, so 13 cuts nothing and 12 drops the line feed.
  // A cut body raises no error; BodyCut is the only sign of it.
  const Case cases[] = {
      {0, "Hallo Korvel\n", false},  // no bound
      {13, "Hallo Korvel\n", false},
      {12, "Hallo Korvel", true},
      {1, "H", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    body_.buffer().clear();
    body_.seek(0);
    cli_.MaxBodySize = c.bound;
    cli_.URL = web_->Url(QStringLiteral("/files/hello.txt"));
    cli_.Get();
    EXPECT_EQ(body_.data(), c.body);
    EXPECT_EQ(cli_.RcvdCount(), c.body.size());
    EXPECT_EQ(cli_.BodyCut(), c.cut);
  }
}

// A hostile server sends without end: the client stops reading at the bound and lets go of the
// connection, so what the server manages to send is what the socket buffers took.
TEST_F(HttpClientTest, TheRestOfABodyOverTheBoundIsNeverRead) {
  QList<qint64> counts;
  QObject::connect(&cli_, &THttpCli::DocData, [&](qint64 count) { counts.append(count); });
  cli_.MaxBodySize = 1 << 20;
  cli_.URL = web_->Url(QStringLiteral("/files/huge.bin"));
  cli_.Get();
  EXPECT_TRUE(cli_.BodyCut());
  EXPECT_EQ(cli_.RcvdCount(), 1 << 20);
  EXPECT_EQ(body_.data(), QByteArray(1 << 20, 'h'));
  ASSERT_FALSE(counts.isEmpty());
  EXPECT_EQ(counts.last(), 1 << 20);
  EXPECT_FALSE(cli_.Busy());
  // Stays at -1 until the server's log gives a figure for this request. That comes only after the
  // server is done with it, hence the wait.
  qint64 sent = -1;
  ASSERT_TRUE(WaitFor(
      [&] { return (sent = web_->BodyBytesSent(QStringLiteral("/files/huge.bin"))) >= 0; }, 10000))
      << web_->AccessLog().toStdString();
  // Less than 32 of the 64 MiB were sent, so the server was stopped by the closed connection and
  // did not run to the end.
  EXPECT_LT(sent, kHugeSize / 2);
}

// The server goes away in the middle of the answer, or before it: the connection is lost, not
// refused, and the client says so.
TEST_F(HttpClientTest, AConnectionThatBreaksOffIsLost) {
  struct Case {
    const char* name;
    QByteArray response;
    const char* reason;
  };
  // 1000 bytes are announced and 300 sent, which leaves the 700 in the message. An empty response
  // stands for a server that closes without answering.
  const Case cases[] = {
      {"fewer bytes than announced",
       "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(300, 'x'),
       "Connection lost: transfer closed with 700 bytes remaining to read"},
      {"closed before answering", QByteArray(), "Connection lost: Empty reply from server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer raw;
    raw.Response = c.response;
    ASSERT_TRUE(raw.Listen());
    cli_.URL = raw.Url(QStringLiteral("/setup.korvel"));
    const EHttpException error = GetFailure();
    EXPECT_EQ(error.StatusCode(), 404);
    EXPECT_EQ(error.ReasonPhrase(), QString::fromLatin1(c.reason));
    // A lost connection must not look like a call of Abort, though both carry status 404.
    EXPECT_FALSE(cli_.Aborted());
  }
}

TEST_F(HttpClientTest, AStreamThatRefusesTheDataIsAnOrdinaryError) {
  QBuffer readOnly;
  // A buffer opened for reading only refuses every write, so the transfer fails on the client's
  // own side.
  readOnly.open(QIODevice::ReadOnly);
  cli_.RcvdStream = &readOnly;
  cli_.URL = web_->Url(QStringLiteral("/files/hello.txt"));
  try {
    cli_.Get();
    // Reached only when Get returns normally. The first handler that fits takes an exception, so
    // the one for HTTP errors has to stand before the general one.
    ADD_FAILURE() << "no error";
  } catch (const EHttpException&) {
    ADD_FAILURE() << "an HTTP error";
  } catch (const KorvelError&) {
  }
  // The client must have let go of the request even when the error came from the stream.
  EXPECT_FALSE(cli_.Busy());
}

}  // namespace
