// The download procedure on every system: every outcome of a download, its dialog, and the
// updater started at the end.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

#include "support/UpdateDownloadFixture.h"

namespace {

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
  // One box had been shown when the end was asked for, so the announcement came first.
  EXPECT_EQ(boxesAtEnd_, 1);
  EXPECT_EQ(ReadBytes(saved), kRelease);
  ASSERT_TRUE(WaitFor([this] { return QFile::exists(UpdaterArgumentsFile()); }, 10000));
  // One argument was passed, and the single quotes are part of it: the updater receives the path
  // with the quotes around it.
  EXPECT_EQ(ReadBytes(UpdaterArgumentsFile()), "1\n'" + QFile::encodeName(saved) + "'\n");
}

// An updater that cannot start would leave the TV dark: the program says so and goes on.
TEST_F(UpdateDownloadTest, AnUpdaterThatCannotStartKeepsTheProgramRunning) {
  ASSERT_TRUE(QFile::remove(UpdaterFile()));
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
    // The digests are all filled in; the type picks which one is compared.
    notify_.HashType = type;
    // Eight digits with leading zeros, so a CRC of 1A2B would be written 00001A2B.
    notify_.CRC32Hash = QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
    notify_.MD5Hash = md5;
    notify_.SHA1Hash = Sha1(kRelease);
    Download();
    EXPECT_EQ(boxes_, QStringList{kStarting});
    // One updater at a time: each writes down its arguments before the next starts.
    ASSERT_TRUE(WaitFor([this] { return QFile::exists(UpdaterArgumentsFile()); }, 10000));
    // Removed so the wait in the next round cannot be met by this round's file.
    QFile::remove(UpdaterArgumentsFile());
  }
  EXPECT_EQ(endRequests_, 3);
  endRequests_ = 0;  // every updater has been awaited
}

TEST_F(UpdateDownloadTest, MegabyteTransferLineUnderEnglishSettings) {
  notify_.DownloadFileURL = web_->Url(QStringLiteral("/files/mb.bin"));
  notify_.SHA1Hash = Sha1(kMegabyte);
  Download();
  // The line is the one standing when the last box came up: 1048576 / 1024 = 1024 KB on both
  // sides, with all bytes counted.
  EXPECT_EQ(transferAtBox_, QStringLiteral("1,024 KB of 1,024 KB (100%)"));
  EXPECT_EQ(boxes_, QStringList{kStarting});
}

struct DigestCase {
  const char* name;
  THashType type;
  // Goes into SHA1Hash whatever the type, so a case can have a right digest that the type does not
  // look at.
  QString sha1;
};

TEST_F(UpdateDownloadTest, UnverifiedDownloadIsDamagedAndDeleted) {
  // A download passes only on a match with the digest of its type. The last two cases carry the
  // right SHA-1, yet no type or an empty CRC-32 still counts as damaged.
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
  // Without Content-Length the size query gives 0, and the procedure stops before the dialog and
  // the transfer; the file is still made and stays empty.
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
  // The size query learns 1000 bytes, but 3000 arrive: 3000 / 1000 is 300%. The total stays in
  // bytes as it is below 1024, and 3000 / 1024 = 2.9 is cut to 2 KB.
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
  // The size query succeeds in these cases, so the failure comes in the transfer itself. A lost
  // connection is reported under 404 as well; with 300 of 1000 bytes received, 700 remain.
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
TEST_F(UpdateDownloadTest, CancelAnsweredNeeGoesOnAndJaStops) {
  notify_.DownloadFileURL = web_->Url(QStringLiteral("/slow/big.bin"));
  notify_.SHA1Hash = Sha1(Pattern(400000));
  // For the two cancel questions; the closing message after them gets the default OK.
  answers_ = {TModalResult::mrNo, TModalResult::mrYes};
  qint64 atNee = -1;
  qint64 afterNee = -1;
  int clicks = 0;
  onTick_ = [&](TVexaAppUpdateDownloadBox& box) {
    const qint64 received = box.HttpCli1.RcvdCount();
    // Waits for the first bytes, so the question comes during the transfer. The click is counted
    // first, so a tick that comes while the box is open cannot click again.
    if (clicks == 0 && received > 0) {
      ++clicks;
      box.CancelButton->click();  // answered Nee
      atNee = box.HttpCli1.RcvdCount();
    } else if (clicks == 1 && received > atNee + 20000) {
      // More than 20000 bytes since Nee, about a second at the limited rate, show that the
      // transfer really went on.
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
  // Set on the notice dialog's client; the status line and the proxy's log show that the download
  // takes them over.
  notify_.HttpCli1.Proxy = QStringLiteral("127.0.0.1");
  notify_.HttpCli1.ProxyPort = QString::number(proxy.Port());
  notify_.DownloadFileURL = web_->Url(QStringLiteral("/files/KorvelTV-1.0.0.1.korvel"));
  notify_.SHA1Hash = Sha1(kRelease);
  Download();
  EXPECT_EQ(statusAtBox_,
            QStringLiteral("Download bestand via proxy server (127.0.0.1:%1)").arg(proxy.Port()));
  // A request through a proxy names the full address, not just the path.
  EXPECT_TRUE(proxy.Log().contains(QStringLiteral("GET http://127.0.0.1")))
      << proxy.Log().toStdString();
  EXPECT_EQ(boxes_, QStringList{kStarting});
}

// Pieces come far faster than a screen shows them: the dialog draws the latest one it has.
TEST(DownloadBox, ProgressShowsTheLatestPiece) {
  TVexaAppUpdateDownloadBox box;
  // A plain formatter keeps locale and units out of the expected text.
  box.FormatFileSize = [](qint64 size) { return QString::number(size) + QStringLiteral(" B"); };
  box.ProgressBar1->setMaximum(1000);
  // The three pieces arrive without the event loop running between them. The text is waited for,
  // as it may be drawn later, and 300 of 1000 gives 30%.
  for (qint64 count : {100, 200, 300}) box.HttpCli1DocData(count);
  EXPECT_TRUE(WaitFor(
      [&] { return box.TransferLabel->text() == QStringLiteral("300 B of 1000 B (30%)"); }, 5000))
      << box.TransferLabel->text().toStdString();
  EXPECT_EQ(box.ProgressBar1->value(), 300);
}

}  // namespace
