#pragma once

#include <QDialog>
#include <QLocale>
#include <QString>

#include "http/THttpCli.h"
#include "update/core/VexaAppUpdateTypes.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The dialog through which an update check offers a newer version: the release's readme, the
// web page and the download. It also carries the manifest's values for the download procedure
// and the operations that procedure uses. It lives for one check only.
class TVexaAppUpdateNotifyBox : public QDialog {
  Q_OBJECT
 public:
  explicit TVexaAppUpdateNotifyBox(QWidget* parent = nullptr);
  ~TVexaAppUpdateNotifyBox() override;

  // The byte count as the dialogs show it, in FileSizeUnit, grouped by Locale.
  QString FormatFileSize(qint64 size) const;
  // The name under which the download is saved and shown.
  QString FileNameFromURL(const QString& url) const;
  // The size of the resource at the client's URL by a HEAD request; 0 when it cannot be learnt.
  // statusLine, when given, is the download dialog's status line, which says what happens.
  int QueryDownloadSize(THttpCli& client, QLabel* statusLine = nullptr);

  // Handlers.
  void OpenWebPageButtonClick();
  void DownloadButtonClick();

  // Controls, in keyboard order, and the picture strip.
  QPlainTextEdit* ReadmeMemo = nullptr;
  QPushButton* DownloadButton = nullptr;
  QPushButton* OpenWebPageButton = nullptr;
  QPushButton* OKButton = nullptr;
  QLabel* Image1 = nullptr;
  THttpCli HttpCli1;

  // Filled by the check: the manifest's values, then the component's unit and digest type.
  QString DownloadFileURL;
  QString ReadmeFileURL;
  QString UpdatePageURL;
  QString Version;
  QString CRC32Hash;
  QString MD5Hash;
  QString SHA1Hash;
  TVexaAppUpdateFileSizeUnit FileSizeUnit = TVexaAppUpdateFileSizeUnit::Auto;
  THashType HashType = THashType::None;

  // The user's regional settings, for the thousands separator.
  QLocale Locale = QLocale::system();
};

// The notice dialog of the running check; null when no check runs.
extern TVexaAppUpdateNotifyBox* VexaAppUpdateNotifyBox;

// Opens an http or https page in the user's web browser; anything else is passed over, as is a
// failure of the browser.
void OpenWebPage(const QString& url);
