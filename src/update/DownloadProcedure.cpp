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

#include "platform/ProgramFolder.h"
#include "platform/UserService.h"
#include "platform/ui/MessageDialog.h"
#include "update/TVexaAppUpdateDownloadBox.h"
#include "update/TVexaAppUpdateNotifyBox.h"
#include "update/core/DownloadProgress.h"
#include "update/core/DownloadTarget.h"
#include "update/core/FileDigest.h"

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
  const QString updater = ProgramFolder() + QStringLiteral("KorvelUpdater");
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

  bool success = true;
  const QString fileName = notify.FileNameFromURL(notify.DownloadFileURL);
  const QString target = DownloadTargetPath(fileName);

  THttpCli& client = box.HttpCli1;
  client.Proxy = notify.HttpCli1.Proxy;
  client.ProxyPort = notify.HttpCli1.ProxyPort;
  client.URL = notify.DownloadFileURL;
  QFile file;
  CreateTargetFile(target, &file);
  client.RcvdStream = &file;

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

  // Steps after the transfer, whatever became of it.
  const auto finishTransfer = [&] {
    if (box.CancelButton->isEnabled())
      box.CancelButton->setEnabled(false);
    else
      success = false;  // cancelled
    box.Timer1.stop();
    box.ProgressBar1->setValue(box.ProgressBar1->maximum());
    file.close();
    client.RcvdStream = nullptr;
  };

  try {
    client.Get();
    // A write that failed (a full disk) must not pass for a complete download.
    if (file.error() != QFileDevice::NoError) success = false;
    const qint64 size = file.size();
    box.TransferLabel->setText(TransferText(size, maximum, box.FormatFileSize));
    box.ProgressBar1->setValue(static_cast<int>(std::min<qint64>(size, maximum)));
  } catch (const EHttpException& error) {
    box.StatusLabel->setText(QStringLiteral("Mislukt: ") + QString::number(error.StatusCode()) +
                             u' ' + error.ReasonPhrase());
    success = false;
  } catch (...) {
    finishTransfer();
    QFile::remove(target);
    throw;
  }
  finishTransfer();

  if (success) {
    success = DigestMatches(target, notify.HashType, ExpectedDigest(notify));
    if (!success)
      MessageDlg(QStringLiteral("De download is beschadigd."), TMsgDlgType::mtError,
                 {TMsgDlgBtn::mbOK}, &box);
  }

  if (success) {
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
      MessageDlg(QStringLiteral("Korvel® DaraZovezu kan niet starten: ") + why,
                 TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, &box);
    } catch (...) {
      // A box that could not be shown: the program goes on, without the update.
    }
  }
  QFile::remove(target);
}

EndApplicationFunction SetEndApplicationForTesting(EndApplicationFunction function) {
  EndApplicationFunction previous = std::move(EndApplication());
  EndApplication() = function ? std::move(function) : [] { QCoreApplication::quit(); };
  return previous;
}
