#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTime>
#include <QTimer>
#include <functional>

#include "http/THttpCli.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The window that shows a download's progress: file, speed, status, elapsed and remaining time,
// the bytes transferred and a progress bar, with "Afbreken" to cancel. It lives for one run of
// the download procedure (DownloadProcedure.h) and is reached through VexaAppUpdateDownloadBox.
class TVexaAppUpdateDownloadBox : public QDialog {
  Q_OBJECT
 public:
  explicit TVexaAppUpdateDownloadBox(QWidget* parent = nullptr);
  ~TVexaAppUpdateDownloadBox() override;

  // Handlers. HttpCli1DocData draws at most every ProgressIntervalMs: a fast download brings pieces
  // far more often than anyone can see, and each drawing would take from the transfer. A piece
  // that comes sooner is drawn when the interval is over, unless the transfer has ended
  // (CancelButton off) and the procedure shows the final figures itself.
  static constexpr int ProgressIntervalMs = 40;
  void FormCreate();
  void HttpCli1DocData(qint64 rcvdCount);
  void Timer1Timer();
  void CancelButtonClick();

  // Byte counts as the notice dialog writes them; set by the procedure.
  std::function<QString(qint64)> FormatFileSize;

  QLabel* FileLabel = nullptr;
  QLabel* SpeedLabel = nullptr;
  QLabel* StatusLabel = nullptr;
  QLabel* ElapsedTimeLabel = nullptr;
  QLabel* RemainingTimeLabel = nullptr;
  QLabel* TransferLabel = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* CancelButton = nullptr;
  QLabel* Image1 = nullptr;
  THttpCli HttpCli1;
  QTimer Timer1;
  // The time of day at which the transfer began.
  QTime StartTime;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QLabel* AddRow(const QString& caption, int top, const QString& value);
  void SizeRows();
  void ShowProgress(qint64 rcvdCount);
  QList<QLabel*> rows_;
  QElapsedTimer progressShown_;
  QTimer progressLater_;
  qint64 progressCount_ = 0;
};

// The download dialog of the running download procedure; null otherwise.
extern TVexaAppUpdateDownloadBox* VexaAppUpdateDownloadBox;
