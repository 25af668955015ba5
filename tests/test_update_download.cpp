// The download procedure through the real dialogs against real servers on 127.0.0.1: every
// outcome, with message boxes answered through the hook and the updater a stand-in script.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>

#include "common/ProgramFolder.h"
#include "support/FileSizeLimit.h"
#include "support/TestServers.h"
#include "ui/MessageDialog.h"
#include "update/DownloadProcedure.h"
#include "update/TVexaAppUpdateDownloadBox.h"
#include "update/TVexaAppUpdateNotifyBox.h"

namespace {

// Runs the event loop until the condition holds or the deadline passes.
bool WaitFor(const std::function<bool()>& condition, int deadlineMs) {
  const QDeadlineTimer deadline(deadlineMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

QString Sha1(const QByteArray& bytes) {
  return QString::fromLatin1(
      QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray kRelease = Pattern(300000);
const QByteArray kMegabyte = Pattern(1048576);
const QString kStarting = QStringLiteral("Korvel® DaraZovezu gaat nu starten");
const QString kDamaged = QStringLiteral("De download is beschadigd.");
const QString kCancelled = QStringLiteral("De software update werd afgebroken.");
const QString kCancelQuestion = QStringLiteral("Deze software update afbreken?");
const QString kFailed = QStringLiteral("De download is mislukt: ");

class UpdateDownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    web_ = new TestNginx();
    web_->WriteFile(QStringLiteral("files/KorvelTV-1.0.0.1.korvel"), kRelease);
    web_->WriteFile(QStringLiteral("files/mb.bin"), kMegabyte);
    web_->WriteFile(QStringLiteral("slow/big.bin"), Pattern(400000));
    web_->Locations =
        QStringLiteral("location /slow/ { limit_rate_after 20000; limit_rate 20000; }\n");
    ASSERT_TRUE(web_->Start()) << web_->Log().toStdString();
  }
  static void TearDownTestSuite() {
    delete web_;
    web_ = nullptr;
  }

  void SetUp() override {
    previousDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
    QDir(dataHome_.path()).mkpath(QStringLiteral("Downloaded Installations"));
    SetProgramFolderForTesting(programFolder_.path());
    // The updater stands in as a script that writes down its arguments.
    const QString updater = programFolder_.filePath(QStringLiteral("KorvelUpdater"));
    QFile script(updater);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(
        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/updater-args.tmp\"\n"
        "mv \"$(dirname \"$0\")/updater-args.tmp\" \"$(dirname \"$0\")/updater-args\"\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    previousEnd_ = SetEndApplicationForTesting([this] {
      endRequests_++;
      boxesAtEnd_ = boxes_.size();
    });
    notify_.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    notify_.HashType = THashType::SHA1;
  }
  void TearDown() override {
    // A started updater writes into the program folder; let it finish before the folder goes.
    if (endRequests_ > 0) {
      EXPECT_TRUE(WaitFor([this] { return QFile::exists(UpdaterArgumentsFile()); }, 10000));
    }
    SetEndApplicationForTesting(previousEnd_);
    SetProgramFolderForTesting(QString());
    if (previousDataHome_.isEmpty())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", previousDataHome_);
  }

  QString Saved(const QString& name) const {
    return dataHome_.path() + QStringLiteral("/Downloaded Installations/") + name;
  }
  QString UpdaterArgumentsFile() const {
    return programFolder_.filePath(QStringLiteral("updater-args"));
  }

  // Runs the procedure; boxes are recorded and answered in turn from answers_ (then OK/Nee).
  void Download() {
    ScopedMessageDlgHook hook([this](const MessageDlgRequest& request) {
      boxes_.append(request.text);
      if (VexaAppUpdateDownloadBox != nullptr) {
        transferAtBox_ = VexaAppUpdateDownloadBox->TransferLabel->text();
        statusAtBox_ = VexaAppUpdateDownloadBox->StatusLabel->text();
        dialogShown_ = dialogShown_ || VexaAppUpdateDownloadBox->isVisible();
      }
      if (!answers_.isEmpty()) return answers_.takeFirst();
      return request.type == TMsgDlgType::mtConfirmation ? TModalResult::mrNo : TModalResult::mrOk;
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [this] {
      TVexaAppUpdateDownloadBox* box = VexaAppUpdateDownloadBox;
      if (box == nullptr || !box->isVisible()) return;
      dialogShown_ = true;
      if (onTick_) onTick_(*box);
    });
    watch.start(20);
    RunDownloadProcedure(notify_);
    EXPECT_EQ(VexaAppUpdateDownloadBox, nullptr);
  }

  static TestNginx* web_;
  QTemporaryDir dataHome_;
  QTemporaryDir programFolder_;
  QByteArray previousDataHome_;
  EndApplicationFunction previousEnd_;
  TVexaAppUpdateNotifyBox notify_;
  QList<TModalResult> answers_;
  QStringList boxes_;
  QString transferAtBox_;
  QString statusAtBox_;
  bool dialogShown_ = false;
  int endRequests_ = 0;
  qsizetype boxesAtEnd_ = -1;
  std::function<void(TVexaAppUpdateDownloadBox&)> onTick_;
};

TestNginx* UpdateDownloadTest::web_ = nullptr;

TEST_F(UpdateDownloadTest, VerifiedDownloadEndsTheProgramAndStartsTheUpdater) {
  notify_.DownloadFileURL = web_->Url(QStringLiteral("/files/KorvelTV-1.0.0.1.korvel"));
  notify_.SHA1Hash = Sha1(kRelease);
  Download();
  const QString saved = Saved(QStringLiteral("KorvelTV-1.0.0.1.korvel"));
  EXPECT_TRUE(dialogShown_);
  EXPECT_EQ(statusAtBox_, QStringLiteral("Download bestand"));
  EXPECT_EQ(boxes_, QStringList{kStarting});
  // The box first, then the updater (which waits for the program), then the end of the program.
  EXPECT_EQ(endRequests_, 1);
  EXPECT_EQ(boxesAtEnd_, 1);
  EXPECT_EQ(ReadBytes(saved), kRelease);
  ASSERT_TRUE(WaitFor([this] { return QFile::exists(UpdaterArgumentsFile()); }, 10000));
  EXPECT_EQ(ReadBytes(UpdaterArgumentsFile()), "1\n'" + QFile::encodeName(saved) + "'\n");
}

// An updater that cannot start would leave the TV dark: the program says so and goes on.
TEST_F(UpdateDownloadTest, AnUpdaterThatCannotStartKeepsTheProgramRunning) {
  ASSERT_TRUE(QFile::remove(programFolder_.filePath(QStringLiteral("KorvelUpdater"))));
  notify_.DownloadFileURL = web_->Url(QStringLiteral("/files/KorvelTV-1.0.0.1.korvel"));
  notify_.SHA1Hash = Sha1(kRelease);
  Download();
  ASSERT_EQ(boxes_.size(), 2);
  EXPECT_EQ(boxes_[0], kStarting);
  EXPECT_TRUE(boxes_[1].startsWith(QStringLiteral("Korvel® DaraZovezu kan niet starten: ")))
      << boxes_[1].toStdString();
  EXPECT_EQ(endRequests_, 0);
  EXPECT_FALSE(QFile::exists(Saved(QStringLiteral("KorvelTV-1.0.0.1.korvel"))));
}

// Run as the systemd user service, the updater is started in a unit of its own (systemd-run),
// told which service to start the new version through.
TEST_F(UpdateDownloadTest, UnderTheServiceTheUpdaterStartsOutsideIt) {
  QTemporaryDir tools;
  const QString record = tools.filePath(QStringLiteral("systemd-run-args"));
  QFile stand(tools.filePath(QStringLiteral("systemd-run")));
  ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
  stand.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(record) + "'\n");
  stand.close();
  stand.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(tools.path()) + ':' + path);
  qputenv("KORVEL_TV_SERVICE", "korvel-tv.service");
  notify_.DownloadFileURL = web_->Url(QStringLiteral("/files/KorvelTV-1.0.0.1.korvel"));
  notify_.SHA1Hash = Sha1(kRelease);
  Download();
  qputenv("PATH", path);
  qunsetenv("KORVEL_TV_SERVICE");
  EXPECT_EQ(endRequests_, 1);
  const QStringList arguments = QString::fromUtf8(ReadBytes(record)).split(u'\n');
  const QString saved = Saved(QStringLiteral("KorvelTV-1.0.0.1.korvel"));
  EXPECT_TRUE(arguments.contains(QStringLiteral("--user")));
  EXPECT_TRUE(arguments.contains(QStringLiteral("--setenv=KORVEL_TV_SERVICE=korvel-tv.service")));
  const qsizetype end = arguments.indexOf(QStringLiteral("--"));
  ASSERT_GE(end, 0);
  EXPECT_EQ(arguments.mid(end + 1, 2),
            (QStringList{programFolder_.filePath(QStringLiteral("KorvelUpdater")),
                         u'\'' + saved + u'\''}));
  // The stand-in started no updater; the file is the updater's to delete.
  EXPECT_TRUE(QFile::exists(saved));
  endRequests_ = 0;  // no updater arguments for the tear-down to wait for
}

// The digest is taken from the bytes as they arrive; each kind the manifest can give passes.
TEST_F(UpdateDownloadTest, EveryDigestTypeVerifiesTheDownload) {
  const quint32 crc =
      static_cast<quint32>(crc32(0L, reinterpret_cast<const Bytef*>(kRelease.constData()),
                                 static_cast<uInt>(kRelease.size())));
  const QString md5 = QString::fromLatin1(
      QCryptographicHash::hash(kRelease, QCryptographicHash::Md5).toHex().toUpper());
  for (THashType type : {THashType::CRC32, THashType::MD5, THashType::SHA1}) {
    SCOPED_TRACE(static_cast<int>(type));
    boxes_.clear();
    notify_.DownloadFileURL = web_->Url(QStringLiteral("/files/KorvelTV-1.0.0.1.korvel"));
    notify_.HashType = type;
    notify_.CRC32Hash = QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
    notify_.MD5Hash = md5;
    notify_.SHA1Hash = Sha1(kRelease);
    Download();
    EXPECT_EQ(boxes_, QStringList{kStarting});
    // One updater at a time: each writes down its arguments before the next starts.
    ASSERT_TRUE(WaitFor([this] { return QFile::exists(UpdaterArgumentsFile()); }, 10000));
    QFile::remove(UpdaterArgumentsFile());
  }
  EXPECT_EQ(endRequests_, 3);
  endRequests_ = 0;  // every updater has been awaited
}

TEST_F(UpdateDownloadTest, MegabyteTransferLineUnderEnglishSettings) {
  notify_.DownloadFileURL = web_->Url(QStringLiteral("/files/mb.bin"));
  notify_.SHA1Hash = Sha1(kMegabyte);
  Download();
  EXPECT_EQ(transferAtBox_, QStringLiteral("1,024 KB of 1,024 KB (100%)"));
  EXPECT_EQ(boxes_, QStringList{kStarting});
}

struct DigestCase {
  const char* name;
  THashType type;
  QString sha1;
};

TEST_F(UpdateDownloadTest, UnverifiedDownloadIsDamagedAndDeleted) {
  const DigestCase cases[] = {
      {"lower-case SHA-1", THashType::SHA1, Sha1(kRelease).toLower()},
      {"another file's SHA-1", THashType::SHA1, Sha1(kMegabyte)},
      {"no digest type", THashType::None, Sha1(kRelease)},
      {"empty CRC-32", THashType::CRC32, Sha1(kRelease)},
  };
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    notify_.DownloadFileURL = web_->Url(QStringLiteral("/files/KorvelTV-1.0.0.1.korvel"));
    notify_.HashType = c.type;
    notify_.SHA1Hash = c.sha1;
    notify_.CRC32Hash.clear();
    Download();
    EXPECT_EQ(boxes_, QStringList{kDamaged});
    EXPECT_FALSE(QFile::exists(Saved(QStringLiteral("KorvelTV-1.0.0.1.korvel"))));
    EXPECT_EQ(endRequests_, 0);
  }
  EXPECT_FALSE(QFile::exists(UpdaterArgumentsFile()));
}

TEST_F(UpdateDownloadTest, NoSizeLeavesAnEmptyFileAndShowsNothing) {
  RawHttpServer raw;
  raw.Response = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\nbody";
  ASSERT_TRUE(raw.Listen());
  notify_.DownloadFileURL = raw.Url(QStringLiteral("/files/setup.korvel"));
  Download();
  EXPECT_FALSE(dialogShown_);
  EXPECT_TRUE(boxes_.isEmpty());
  EXPECT_EQ(raw.Requests().size(), 1);  // the size query only
  const QFileInfo saved(Saved(QStringLiteral("setup.korvel")));
  EXPECT_TRUE(saved.exists());
  EXPECT_EQ(saved.size(), 0);
}

TEST_F(UpdateDownloadTest, MoreBytesThanAnnouncedShowsOverHundredPercent) {
  RawHttpServer raw;
  const QByteArray body = Pattern(3000);
  raw.HeadResponse = "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n";
  raw.Response = "HTTP/1.0 200 OK\r\n\r\n" + body;  // no length: read to the end
  ASSERT_TRUE(raw.Listen());
  notify_.DownloadFileURL = raw.Url(QStringLiteral("/setup.korvel"));
  notify_.SHA1Hash = Sha1(body);
  Download();
  EXPECT_EQ(transferAtBox_, QStringLiteral("2 KB of 1,000 B (300%)"));
  EXPECT_EQ(boxes_, QStringList{kStarting});
}

// Whatever breaks a download off, the user is told, and nothing of it stays behind.
TEST_F(UpdateDownloadTest, AFailedTransferIsToldAndTheFileDeleted) {
  struct Case {
    const char* name;
    QByteArray response;
    const char* failure;
  };
  const Case cases[] = {
      {"refused", "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n",
       "500 Internal Server Error"},
      {"fewer bytes than announced",
       "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + Pattern(300),
       "404 Connection lost: transfer closed with 700 bytes remaining to read"},
      {"closed before answering", QByteArray(), "404 Connection lost: Empty reply from server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    RawHttpServer raw;
    raw.HeadResponse = "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n";
    raw.Response = c.response;
    ASSERT_TRUE(raw.Listen());
    notify_.DownloadFileURL = raw.Url(QStringLiteral("/setup.korvel"));
    notify_.SHA1Hash = Sha1(Pattern(1000));
    Download();
    EXPECT_EQ(boxes_, QStringList{kFailed + QString::fromLatin1(c.failure)});
    EXPECT_EQ(statusAtBox_, QStringLiteral("Mislukt: ") + QString::fromLatin1(c.failure));
    EXPECT_FALSE(QFile::exists(Saved(QStringLiteral("setup.korvel"))));
    EXPECT_EQ(endRequests_, 0);
  }
}

// A full disk: the file refuses the bytes, the download fails, and the part written goes.
TEST_F(UpdateDownloadTest, AFileThatCannotBeWrittenIsToldAndDeleted) {
  notify_.DownloadFileURL = web_->Url(QStringLiteral("/files/KorvelTV-1.0.0.1.korvel"));
  notify_.SHA1Hash = Sha1(kRelease);
  WithFileSizeLimit(100000, [this] {
    Download();
    return 0;
  });
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(
      boxes_[0].startsWith(kFailed + QStringLiteral("het bestand kan niet worden geschreven")))
      << boxes_[0].toStdString();
  EXPECT_FALSE(QFile::exists(Saved(QStringLiteral("KorvelTV-1.0.0.1.korvel"))));
  EXPECT_EQ(endRequests_, 0);
}

TEST_F(UpdateDownloadTest, CancelAnsweredNeeGoesOnAndJaStops) {
  notify_.DownloadFileURL = web_->Url(QStringLiteral("/slow/big.bin"));
  notify_.SHA1Hash = Sha1(Pattern(400000));
  answers_ = {TModalResult::mrNo, TModalResult::mrYes};
  qint64 atNee = -1;
  qint64 afterNee = -1;
  int clicks = 0;
  onTick_ = [&](TVexaAppUpdateDownloadBox& box) {
    const qint64 received = box.HttpCli1.RcvdCount();
    if (clicks == 0 && received > 0) {
      ++clicks;
      box.CancelButton->click();  // answered Nee
      atNee = box.HttpCli1.RcvdCount();
    } else if (clicks == 1 && received > atNee + 20000) {
      ++clicks;
      afterNee = received;
      EXPECT_TRUE(box.CancelButton->isEnabled());
      box.CancelButton->click();  // answered Ja
    }
  };
  Download();
  EXPECT_EQ(clicks, 2);
  EXPECT_GT(afterNee, atNee);
  EXPECT_EQ(boxes_, (QStringList{kCancelQuestion, kCancelQuestion, kCancelled}));
  EXPECT_FALSE(QFile::exists(Saved(QStringLiteral("big.bin"))));
  EXPECT_EQ(endRequests_, 0);
}

TEST_F(UpdateDownloadTest, ProxyIsNamedInTheStatusLine) {
  TestTinyproxy proxy;
  ASSERT_TRUE(proxy.Start()) << proxy.Log().toStdString();
  notify_.HttpCli1.Proxy = QStringLiteral("127.0.0.1");
  notify_.HttpCli1.ProxyPort = QString::number(proxy.Port());
  notify_.DownloadFileURL = web_->Url(QStringLiteral("/files/KorvelTV-1.0.0.1.korvel"));
  notify_.SHA1Hash = Sha1(kRelease);
  Download();
  EXPECT_EQ(statusAtBox_,
            QStringLiteral("Download bestand via proxy server (127.0.0.1:%1)").arg(proxy.Port()));
  EXPECT_TRUE(proxy.Log().contains(QStringLiteral("GET http://127.0.0.1")))
      << proxy.Log().toStdString();
  EXPECT_EQ(boxes_, QStringList{kStarting});
}

// Pieces come far faster than a screen shows them: the dialog draws the latest one it has.
TEST(DownloadBox, ProgressShowsTheLatestPiece) {
  TVexaAppUpdateDownloadBox box;
  box.FormatFileSize = [](qint64 size) { return QString::number(size) + QStringLiteral(" B"); };
  box.ProgressBar1->setMaximum(1000);
  for (qint64 count : {100, 200, 300}) box.HttpCli1DocData(count);
  EXPECT_TRUE(WaitFor(
      [&] { return box.TransferLabel->text() == QStringLiteral("300 B of 1000 B (30%)"); }, 5000))
      << box.TransferLabel->text().toStdString();
  EXPECT_EQ(box.ProgressBar1->value(), 300);
}

}  // namespace
