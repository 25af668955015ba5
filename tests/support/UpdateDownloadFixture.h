#pragma once

// The download procedure through the real dialogs against real servers on 127.0.0.1, with message
// boxes answered through the hook and the updater a stand-in program that writes down its
// arguments (tests/stand-ins/updater_stand_in.cpp).
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "common/ProgramFiles.h"
#include "common/ProgramFolder.h"
#include "support/EventWait.h"
#include "support/TestServers.h"
#include "ui/MessageDialog.h"
#include "update/DownloadProcedure.h"
#include "update/TVexaAppUpdateDownloadBox.h"
#include "update/TVexaAppUpdateNotifyBox.h"

inline QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

inline QString Sha1(const QByteArray& bytes) {
  return QString::fromLatin1(
      QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline const QByteArray kRelease = Pattern(300000);
inline const QByteArray kMegabyte = Pattern(1048576);
inline const QString kStarting = QStringLiteral("Korvel® DaraZovezu gaat nu starten");
inline const QString kDamaged = QStringLiteral("De download is beschadigd.");
inline const QString kCancelled = QStringLiteral("De software update werd afgebroken.");
inline const QString kCancelQuestion = QStringLiteral("Deze software update afbreken?");
inline const QString kFailed = QStringLiteral("De download is mislukt: ");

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
    // The user's data folder is Qt's test location on every system. On Unix that lies in the home
    // folder, here one of the test's own, so that test runs side by side never share it; under
    // Wine it is the build's own prefix, whose test programs run one at a time.
#ifdef Q_OS_UNIX
    previousHome_ = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home_.path()));
#endif
    QStandardPaths::setTestModeEnabled(true);
    downloads_ = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/Downloaded Installations");
    ASSERT_TRUE(QDir().mkpath(downloads_)) << downloads_.toStdString();
    SetProgramFolderForTesting(programFolder_.path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVEL_UPDATER_STAND_IN), UpdaterFile()));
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
    // Windows keeps a running program's file: it goes once the stand-in has ended.
    EXPECT_TRUE(WaitFor(
        [this] { return !QFile::exists(UpdaterFile()) || QFile::remove(UpdaterFile()); }, 10000));
    SetEndApplicationForTesting(previousEnd_);
    SetProgramFolderForTesting(QString());
    QDir(downloads_).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
#ifdef Q_OS_UNIX
    qputenv("HOME", previousHome_);
#endif
  }

  QString Saved(const QString& name) const { return downloads_ + u'/' + name; }
  QString UpdaterFile() const { return programFolder_.filePath(UpdaterFileName()); }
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

  static inline TestNginx* web_ = nullptr;
  QTemporaryDir home_;
  QTemporaryDir programFolder_;
  QByteArray previousHome_;
  QString downloads_;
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
