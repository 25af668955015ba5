// The download procedure where only Unix can make the case: the systemd user service, and a full
// disk made with the file-size limit.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/FileSizeLimit_unix.h"
#include "support/UpdateDownloadFixture.h"

namespace {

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

}  // namespace
