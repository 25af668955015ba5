#include "update/DownloadProcedure.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/ProgramFiles.h"
#include "common/ProgramFolder.h"
#include "platform/UserService.h"
#include "ui/MessageDialog.h"
#include "update/TVexaAppUpdateDownloadBox.h"
#include "update/TVexaAppUpdateNotifyBox.h"
#include "update/core/DigestingStream.h"
#include "update/core/DownloadProgress.h"
#include "update/core/DownloadTarget.h"

namespace {

EndApplicationFunction& EndApplication() {
  static EndApplicationFunction function = [] { QCoreApplication::quit(); };
  return function;
}

// The manifest's digest for the algorithm the component names; empty for None.
QString ExpectedDigest(const TVexaAppUpdateNotifyBox& notify) {
  switch (notify.HashType) {
    case THashType::CRC32:
      return notify.CRC32Hash;
    case THashType::MD5:
      return notify.MD5Hash;
    case THashType::SHA1:
      return notify.SHA1Hash;
    case THashType::None:
      break;
  }
  return QString();
}

// The updater program beside ours, given the saved file between apostrophes. It waits until this
// program has ended. Run as a systemd user service, the updater is started outside the service:
// the manager ends every process of a service whose main process has ended, and the updater
// starts the new version through the service again. False with the reason when it cannot start.
bool StartUpdater(const QString& savedFile, QString* error) {
  const QString updater = ProgramFolder() + UpdaterFileName();
  const QStringList arguments = {u'\'' + savedFile + u'\''};
  const QString service = UserService::CurrentUnit();
  if (!service.isEmpty())
    return UserService::StartOutside(updater, arguments, ProgramFolder(), service, error);
  if (QProcess::startDetached(updater, arguments, ProgramFolder())) return true;
  *error = QStringLiteral("%1 kan niet worden gestart").arg(updater);
  return false;
}

// The download dialog lives for one run of the procedure and is reached through its global.
struct DownloadBoxScope {
  DownloadBoxScope() : box(std::make_unique<TVexaAppUpdateDownloadBox>()) {
    VexaAppUpdateDownloadBox = box.get();
  }
  ~DownloadBoxScope() { VexaAppUpdateDownloadBox = nullptr; }
  std::unique_ptr<TVexaAppUpdateDownloadBox> box;
};

}  // namespace

void RunDownloadProcedure(TVexaAppUpdateNotifyBox& notify) {
  DownloadBoxScope scope;
  TVexaAppUpdateDownloadBox& box = *scope.box;
  box.setFont(notify.font());
  box.FormatFileSize = [&notify](qint64 size) { return notify.FormatFileSize(size); };
  // Being modal, the notice dialog leaves the screen once this procedure has returned.
  notify.close();

  const QString fileName = notify.FileNameFromURL(notify.DownloadFileURL);
  const QString target = DownloadTargetPath(fileName);

  THttpCli& client = box.HttpCli1;
  client.Proxy = notify.HttpCli1.Proxy;
  client.ProxyPort = notify.HttpCli1.ProxyPort;
  client.URL = notify.DownloadFileURL;
  QFile file;
  CreateTargetFile(target, &file);
  // The digest grows with the download: no reading back of the whole file holds the window up
  // once the last byte is in.
  DigestingStream received(file, notify.HashType);
  client.RcvdStream = &received;

  box.FileLabel->setText(fileName);
  box.ProgressBar1->setValue(0);
  const int maximum = notify.QueryDownloadSize(client, box.StatusLabel);
  box.ProgressBar1->setMaximum(std::max(maximum, 0));
  box.TransferLabel->setText(notify.FormatFileSize(0) + QStringLiteral(" of ") +
                             notify.FormatFileSize(maximum) + QStringLiteral(" (0%)"));
  box.CancelButton->setEnabled(true);
  if (!client.Proxy.isEmpty())
    box.StatusLabel->setText(QStringLiteral("Download bestand via proxy server (") + client.Proxy +
                             u':' + client.ProxyPort + u')');
  else
    box.StatusLabel->setText(QStringLiteral("Download bestand"));

  if (maximum <= 0) {
    // No size known: nothing is fetched, and the empty file stays where it was made.
    file.close();
    client.RcvdStream = nullptr;
    return;
  }

  box.Timer1.start();
  box.StartTime = QTime::currentTime();
  box.show();

  bool cancelled = false;
  // Steps after the transfer, whatever became of it. Returns why the file did not take every
  // byte, empty when it did: the last bytes reach the disk only as the file closes, so a full
  // disk may show only then.
  const auto finishTransfer = [&] {
    if (box.CancelButton->isEnabled())
      box.CancelButton->setEnabled(false);
    else
      cancelled = true;
    box.Timer1.stop();
    box.ProgressBar1->setValue(box.ProgressBar1->maximum());
    QString writeError = file.error() != QFileDevice::NoError ? file.errorString() : QString();
    file.close();
    if (writeError.isEmpty() && file.error() != QFileDevice::NoError)
      writeError = file.errorString();
    client.RcvdStream = nullptr;
    return writeError;
  };

  // Why the download failed, as the user is told; empty while nothing went wrong.
  QString failure;
  bool transferred = false;
  try {
    client.Get();
    transferred = true;
    const qint64 size = file.size();
    box.TransferLabel->setText(TransferText(size, maximum, box.FormatFileSize));
    box.ProgressBar1->setValue(static_cast<int>(std::min<qint64>(size, maximum)));
  } catch (const EHttpException& error) {
    const QString status = QString::number(error.StatusCode()) + u' ' + error.ReasonPhrase();
    box.StatusLabel->setText(QStringLiteral("Mislukt: ") + status);
    // Cancelling and the end of the program speak for themselves.
    if (!client.Aborted()) failure = status;
  } catch (const KorvelError&) {
    // The client stops when the file refuses its bytes (a full disk): a failed download, told
    // below. Any other error of the client goes on to the error report.
    if (file.error() == QFileDevice::NoError) {
      finishTransfer();
      QFile::remove(target);
      throw;
    }
  } catch (...) {
    finishTransfer();
    QFile::remove(target);
    throw;
  }
  const QString writeError = finishTransfer();
  if (!writeError.isEmpty() && failure.isEmpty())
    failure = QStringLiteral("het bestand kan niet worden geschreven (%1)").arg(writeError);

  if (!transferred || cancelled || !failure.isEmpty()) {
    // Nothing of a broken download stays behind, not even while the box is open.
    QFile::remove(target);
    if (!cancelled && !failure.isEmpty())
      MessageDlg(QStringLiteral("De download is mislukt: ") + failure, TMsgDlgType::mtError,
                 {TMsgDlgBtn::mbOK}, &box);
    return;
  }

  if (!DigestTextMatches(notify.HashType, received.Digest(), ExpectedDigest(notify))) {
    MessageDlg(QStringLiteral("De download is beschadigd."), TMsgDlgType::mtError,
               {TMsgDlgBtn::mbOK}, &box);
    QFile::remove(target);
    return;
  }

  try {
    MessageDlg(QStringLiteral("Korvel® DaraZovezu gaat nu starten"), TMsgDlgType::mtInformation,
               {TMsgDlgBtn::mbOK}, &box);
    // Ending without an updater would leave the TV dark until someone starts the program.
    QString why;
    if (StartUpdater(target, &why)) {
      EndApplication()();
      return;
    }
    std::fprintf(stderr, "KorvelTV: cannot start the updater: %s\n", qPrintable(why));
    MessageDlg(QStringLiteral("Korvel® DaraZovezu kan niet starten: ") + why, TMsgDlgType::mtError,
               {TMsgDlgBtn::mbOK}, &box);
  } catch (...) {
    // A box that could not be shown: the program goes on, without the update.
  }
  QFile::remove(target);
}

EndApplicationFunction SetEndApplicationForTesting(EndApplicationFunction function) {
  EndApplicationFunction previous = std::move(EndApplication());
  EndApplication() = function ? std::move(function) : [] { QCoreApplication::quit(); };
  return previous;
}
