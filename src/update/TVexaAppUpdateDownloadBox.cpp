#include "update/TVexaAppUpdateDownloadBox.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "ui/Artwork.h"
#include "ui/MessageDialog.h"
#include "update/core/DownloadProgress.h"

TVexaAppUpdateDownloadBox* VexaAppUpdateDownloadBox = nullptr;

namespace {
constexpr int kClientWidth = 598;
constexpr int kClientHeight = 356;
constexpr int kStripWidth = 214;
constexpr int kCaptionLeft = 8;
constexpr int kValueLeft = 135;
constexpr int kFileLabelWidth = 296;
}  // namespace

TVexaAppUpdateDownloadBox::TVexaAppUpdateDownloadBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Download nieuwe versie"));
  setFixedSize(kClientWidth, kClientHeight);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  FileLabel = AddRow(QStringLiteral("Bestand:"), 16, QStringLiteral("-"));
  SpeedLabel = AddRow(QStringLiteral("Snelheid:"), 39, QStringLiteral("0 KB/sec"));
  StatusLabel = AddRow(QStringLiteral("Status :"), 63, QStringLiteral("Downloading file"));
  ElapsedTimeLabel = AddRow(QStringLiteral("Verstreken tijd :"), 86, QStringLiteral("00:00:00"));
  RemainingTimeLabel = AddRow(QStringLiteral("Resterende tijd :"), 110, QStringLiteral("00:00:00"));
  TransferLabel = AddRow(QStringLiteral("Overdracht :"), 134, QStringLiteral("0 KB of 0 KB"));
  SizeRows();

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setGeometry(7, 268, 354, 16);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);

  CancelButton = new QPushButton(QStringLiteral("Afbreken"), this);
  CancelButton->setGeometry(7, 301, 81, 25);
  CancelButton->setDefault(true);
  CancelButton->setAutoDefault(true);
  connect(CancelButton, &QPushButton::clicked, this, &TVexaAppUpdateDownloadBox::CancelButtonClick);

  Image1 = new QLabel(this);
  Image1->setGeometry(kClientWidth - kStripWidth, 0, kStripWidth, kClientHeight);
  Image1->setScaledContents(true);
  Image1->setPixmap(DecorativePicture(Image1->size()));

  Timer1.setInterval(1000);
  connect(&Timer1, &QTimer::timeout, this, &TVexaAppUpdateDownloadBox::Timer1Timer);
  connect(&HttpCli1, &THttpCli::DocData, this, &TVexaAppUpdateDownloadBox::HttpCli1DocData);
  progressLater_.setSingleShot(true);
  connect(&progressLater_, &QTimer::timeout, this, [this] {
    if (CancelButton->isEnabled()) ShowProgress(progressCount_);
  });

  FormCreate();
}

TVexaAppUpdateDownloadBox::~TVexaAppUpdateDownloadBox() {
  if (VexaAppUpdateDownloadBox == this) VexaAppUpdateDownloadBox = nullptr;
}

QLabel* TVexaAppUpdateDownloadBox::AddRow(const QString& caption, int top, const QString& value) {
  auto* captionLabel = new QLabel(caption, this);
  captionLabel->move(kCaptionLeft, top);
  auto* valueLabel = new QLabel(value, this);
  valueLabel->move(kValueLeft, top);
  rows_ << captionLabel << valueLabel;
  return valueLabel;
}

// Labels take the dialog's font, which the download procedure replaces; their boxes follow it.
// Values get the room up to the picture strip (the file name its own fixed width), so a longer
// status text is never cut by a box sized for the first one.
void TVexaAppUpdateDownloadBox::SizeRows() {
  const int height = fontMetrics().height() + 2;
  for (QLabel* label : std::as_const(rows_)) {
    const bool isValue = label->x() == kValueLeft;
    const int width = label == FileLabel ? kFileLabelWidth
                      : isValue          ? kClientWidth - kStripWidth - kValueLeft
                                         : kValueLeft - kCaptionLeft;
    label->resize(width, height);
  }
}

void TVexaAppUpdateDownloadBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) SizeRows();
  QDialog::changeEvent(event);
}

void TVexaAppUpdateDownloadBox::FormCreate() {
  // The two time labels are written as "hh:nn:ss" with ":" whatever the regional settings say
  // (DownloadProgress.h), so nothing of the locale needs keeping here.
}

void TVexaAppUpdateDownloadBox::HttpCli1DocData(qint64 rcvdCount) {
  progressCount_ = rcvdCount;
  if (progressLater_.isActive()) return;
  const qint64 since = progressShown_.isValid() ? progressShown_.elapsed() : ProgressIntervalMs;
  if (since < ProgressIntervalMs) {
    progressLater_.start(static_cast<int>(ProgressIntervalMs - since));
    return;
  }
  ShowProgress(rcvdCount);
}

void TVexaAppUpdateDownloadBox::ShowProgress(qint64 rcvdCount) {
  progressShown_.start();
  const qint64 maximum = ProgressBar1->maximum();
  if (maximum > 0) TransferLabel->setText(TransferText(rcvdCount, maximum, FormatFileSize));
  // A position past the maximum (more bytes than announced) leaves the bar full.
  ProgressBar1->setValue(static_cast<int>(std::min<qint64>(rcvdCount, ProgressBar1->maximum())));
}

void TVexaAppUpdateDownloadBox::Timer1Timer() {
  const qint64 elapsedMs = StartTime.msecsTo(QTime::currentTime());
  const DownloadTickTexts texts =
      DownloadTick(HttpCli1.RcvdCount(), ProgressBar1->maximum(), elapsedMs, FormatFileSize);
  SpeedLabel->setText(texts.speed);
  ElapsedTimeLabel->setText(texts.elapsed);
  if (!texts.remaining.isEmpty()) RemainingTimeLabel->setText(texts.remaining);
}

void TVexaAppUpdateDownloadBox::CancelButtonClick() {
  // The transfer goes on while the question is open; only Ja stops it.
  if (MessageDlg(QStringLiteral("Deze software update afbreken?"), TMsgDlgType::mtConfirmation,
                 mbYesNo, this) != TModalResult::mrYes)
    return;
  HttpCli1.Abort();
  try {
    HttpCli1.CloseAsync();
  } catch (...) {
    // Closing an aborted connection may fail; the abort is what counts.
  }
  CancelButton->setEnabled(false);
  Timer1.stop();
  MessageDlg(QStringLiteral("De software update werd afgebroken."), TMsgDlgType::mtError,
             {TMsgDlgBtn::mbOK}, this);
}
