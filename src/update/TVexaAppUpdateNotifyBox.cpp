/*
 * Lays out the fixed-size notice dialog and connects its buttons to its handlers. The small
 * methods pair the dialog's own settings, such as FileSizeUnit and Locale, with free functions of
 * the same name that do the work. The download button hands the whole dialog to the download
 * procedure, which can then read the manifest values and call these methods.
 */
#include "update/TVexaAppUpdateNotifyBox.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include "ui/Artwork.h"
#include "update/DownloadProcedure.h"
#include "update/core/UpdateManifest.h"

// Neither the constructor nor the destructor touches this pointer, so the code that creates the
// dialog has to set and clear it.
TVexaAppUpdateNotifyBox* VexaAppUpdateNotifyBox = nullptr;

namespace {
constexpr int kClientWidth = 690;
constexpr int kClientHeight = 313;
// The strip starts at x = 690 - 229 = 461, while the readme box spans 8 to 468, so the two overlap
// by 8 pixels.
constexpr int kPictureWidth = 229;
// clCream.
const QColor kCream(0xFF, 0xFB, 0xF0);

QFont ButtonFont() {
  QFont font(QStringLiteral("Arial"));
  // A size in pixels rather than points keeps the captions in step with the button rectangles,
  // which are in pixels too.
  font.setPixelSize(12);
  return font;
}
}  // namespace

TVexaAppUpdateNotifyBox::TVexaAppUpdateNotifyBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("VexaAppUpdateNotifyBox"));
  setWindowTitle(QStringLiteral("Nieuwe versie is beschikbaar"));
  setFixedSize(kClientWidth, kClientHeight);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);

  // The picture first, so the text box, which reaches over its left edge, lies on top of it.
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(kClientWidth - kPictureWidth, 0, kPictureWidth, kClientHeight);
  Image1->setPixmap(DecorativePicture(QSize(kPictureWidth, kClientHeight)));
  Image1->setScaledContents(true);

  ReadmeMemo = new QPlainTextEdit(this);
  ReadmeMemo->setObjectName(QStringLiteral("ReadmeMemo"));
  ReadmeMemo->setGeometry(8, 8, 461, 257);
  ReadmeMemo->setReadOnly(true);
  ReadmeMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  ReadmeMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // With wrapping off and no horizontal bar, a line wider than the box is cut at its right edge.
  ReadmeMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette cream = ReadmeMemo->palette();
  cream.setColor(QPalette::Base, kCream);
  ReadmeMemo->setPalette(cream);
  ReadmeMemo->setPlainText(QString());  // one empty line

  auto button = [this](const char* name, const QString& text, QRect geometry) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setFont(ButtonFont());
    // Push buttons in a QDialog are auto-default, so Enter would press whichever has the focus;
    // with this off, Enter goes to the one default button, OK.
    b->setAutoDefault(false);
    return b;
  };
  DownloadButton =
      button("DownloadButton", QStringLiteral("Download en installeer"), QRect(7, 278, 229, 25));
  OpenWebPageButton =
      button("OpenWebPageButton", QStringLiteral("Open webpagina"), QRect(249, 278, 131, 25));
  OKButton = button("OKButton", QStringLiteral("OK"), QRect(395, 278, 74, 25));
  // OK is the default button (Enter); Esc and the close button reject the dialog, as OK does.
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(OpenWebPageButton, &QPushButton::clicked, this,
          &TVexaAppUpdateNotifyBox::OpenWebPageButtonClick);
  connect(DownloadButton, &QPushButton::clicked, this,
          &TVexaAppUpdateNotifyBox::DownloadButtonClick);

  // Each call places its second widget right after its first, so the pairs must be chained in this
  // order.
  setTabOrder(ReadmeMemo, DownloadButton);
  setTabOrder(DownloadButton, OpenWebPageButton);
  setTabOrder(OpenWebPageButton, OKButton);
}

TVexaAppUpdateNotifyBox::~TVexaAppUpdateNotifyBox() = default;

QString TVexaAppUpdateNotifyBox::FormatFileSize(qint64 size) const {
  // The leading :: is needed: inside the class the plain name finds this one-parameter member, not
  // the global function.
  return ::FormatFileSize(size, FileSizeUnit, Locale);
}

QString TVexaAppUpdateNotifyBox::FileNameFromURL(const QString& url) const {
  return ::FileNameFromURL(url);
}

// The client must already carry the URL. A result of 0 stands alike for a failed request, a
// missing length, an announced length of 0 and one too large for an int.
int TVexaAppUpdateNotifyBox::QueryDownloadSize(THttpCli& client, QLabel* statusLine) {
  if (statusLine != nullptr) statusLine->setText(QStringLiteral("Zoek naar bestandsinformatie"));
  try {
    client.Head();
  } catch (...) {
    // The size query never reports: without a size nothing is downloaded.
    return 0;
  }
  return ContentLengthFromHeader(client.RcvdHeader());
}

void OpenWebPage(const QString& url) {
  const QUrl page(url);
  if (page.scheme() != QLatin1String("http") && page.scheme() != QLatin1String("https")) return;
  QDesktopServices::openUrl(page);
}

void TVexaAppUpdateNotifyBox::OpenWebPageButtonClick() { OpenWebPage(UpdatePageURL); }

// The download, its verification and the hand-over to the updater.
void TVexaAppUpdateNotifyBox::DownloadButtonClick() { RunDownloadProcedure(*this); }
