#include "update/TVexaAppUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <memory>

#include "common/BuildConfig.h"
#include "ui/MessageDialog.h"
#include "update/TVexaAppUpdateNotifyBox.h"
#include "update/core/UpdateManifest.h"

namespace {

bool checkRunning = false;

// The most that is taken of the manifest and of the readme: a hostile or broken server must not
// fill the disk or the memory. Real ones are a few kilobytes.
constexpr qint64 kMaxDocumentSize = 1 << 20;

// What becomes of a body over the bound: a failed transfer, or its beginning kept.
enum class Oversize { Fails, IsCut };

QFont DefaultFont(const char* family) {
  QFont font(QString::fromLatin1(family));
  font.setPointSize(9);
  return font;
}

// A new, empty, uniquely named "AU" file in the temporary folder, open for writing and removed
// when the object goes.
std::unique_ptr<QTemporaryFile> NewTemporaryFile() {
  auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/AUXXXXXX"));
  if (!file->open())
    throw KorvelError(QStringLiteral("Kan geen tijdelijk bestand maken in ") + QDir::tempPath() +
                      QStringLiteral(": ") + file->errorString());
  return file;
}

// A GET of the client's URL into a fresh temporary file, at most kMaxDocumentSize bytes of it: a
// longer body is cut there or, with Oversize::Fails, fails as the transfer. An HTTP error writes
// the "Mislukt: " line into the readme box and makes the outcome false; other errors pass on, the
// file still closed, detached and (with the object) deleted.
std::unique_ptr<QTemporaryFile> Fetch(TVexaAppUpdateNotifyBox& dialog, const QString& url,
                                      Oversize oversize, bool& outcome) {
  std::unique_ptr<QTemporaryFile> file = NewTemporaryFile();
  THttpCli& client = dialog.HttpCli1;
  client.URL = url;
  client.MaxBodySize = kMaxDocumentSize;
  client.RcvdStream = file.get();
  struct Detach {
    THttpCli& client;
    QTemporaryFile& file;
    ~Detach() {
      file.close();
      client.RcvdStream = nullptr;
    }
  } detach{client, *file};
  try {
    client.Get();
    if (client.BodyCut() && oversize == Oversize::Fails)
      throw EHttpException(404,
                           QStringLiteral("Document larger than %1 bytes").arg(kMaxDocumentSize));
  } catch (const EHttpException& error) {
    dialog.ReadmeMemo->setPlainText(QStringLiteral("Mislukt: ") +
                                    QString::number(error.StatusCode()) + u' ' +
                                    error.ReasonPhrase());
    outcome = false;
  }
  return file;
}

QByteArray ReadWhole(const QString& path, bool* ok) {
  QFile file(path);
  *ok = file.open(QIODevice::ReadOnly);
  return *ok ? file.read(kMaxDocumentSize) : QByteArray();
}

}  // namespace

TVexaAppUpdate::TVexaAppUpdate(QObject* owner)
    : QObject(owner), Font(DefaultFont("Segoe UI")), FontReadme(DefaultFont("Calibri")) {
  ManifestSection = ManifestSectionFor(QCoreApplication::arguments());
}

TVexaAppUpdate::~TVexaAppUpdate() = default;

bool TVexaAppUpdate::CheckRunning() { return checkRunning; }

void TVexaAppUpdate::FetchManifest(TVexaAppUpdateNotifyBox& dialog, bool& outcome) {
  // Half a manifest could name another release, or none: it must come whole.
  const std::unique_ptr<QTemporaryFile> file =
      Fetch(dialog, UpdateFileURL, Oversize::Fails, outcome);
  if (outcome) {
    bool ok = false;
    const QByteArray bytes = ReadWhole(file->fileName(), &ok);
    if (ok) {
      const TUpdateManifest manifest = ReadUpdateManifest(bytes, ManifestSection);
      dialog.DownloadFileURL = manifest.DownloadFileURL;
      dialog.ReadmeFileURL = manifest.ReadmeFileURL;
      dialog.UpdatePageURL = manifest.UpdatePageURL;
      dialog.Version = manifest.Version;
      dialog.CRC32Hash = manifest.CRC32Hash;
      dialog.MD5Hash = manifest.MD5Hash;
      dialog.SHA1Hash = manifest.SHA1Hash;
    }
  }
  if (dialog.UpdatePageURL.isEmpty()) dialog.UpdatePageURL = UpdatePageURL;
}

void TVexaAppUpdate::FetchReadme(TVexaAppUpdateNotifyBox& dialog, bool& outcome) {
  // A readme is only read: its beginning serves.
  const std::unique_ptr<QTemporaryFile> file =
      Fetch(dialog, dialog.ReadmeFileURL, Oversize::IsCut, outcome);
  if (!outcome) return;
  bool ok = false;
  const QByteArray bytes = ReadWhole(file->fileName(), &ok);
  if (ok) dialog.ReadmeMemo->setPlainText(DecodeReadme(bytes));
}

bool TVexaAppUpdate::CheckForUpdate(bool Quiet) {
  // The fetches and the dialog keep the event loop running, so the button that started this
  // check can be pressed again; the dialog reference is one for the process, so is the check.
  if (checkRunning) return false;
  checkRunning = true;
  struct Running {
    ~Running() {
      VexaAppUpdateNotifyBox = nullptr;
      checkRunning = false;
    }
  } running;

  bool outcome = true;
  auto dialog = std::make_unique<TVexaAppUpdateNotifyBox>();
  VexaAppUpdateNotifyBox = dialog.get();
  dialog->setFont(Font);
  dialog->ReadmeMemo->setFont(FontReadme);
  QPalette text = dialog->ReadmeMemo->palette();
  text.setColor(QPalette::Text, text.color(FontColor));
  dialog->ReadmeMemo->setPalette(text);
  dialog->HttpCli1.Proxy = ProxyAddress;
  dialog->HttpCli1.ProxyPort = ProxyPort;
  dialog->FileSizeUnit = FileSizeUnit;
  dialog->HashType = HashType;

  if (!UpdateFileURL.isEmpty()) FetchManifest(*dialog, outcome);
  if (!dialog->ReadmeFileURL.isEmpty()) FetchReadme(*dialog, outcome);
  dialog->DownloadButton->setEnabled(!dialog->DownloadFileURL.isEmpty());

  if (IsNewerVersion(Version, dialog->Version)) {
    outcome = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = dialog->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      dialog->move(frame.topLeft());
    }
    dialog->exec();
    return outcome;
  }

  outcome = false;
  if (!Quiet) {
    if (!dialog->Version.isEmpty() || dialog->UpdatePageURL.isEmpty()) {
      MessageDlg(QStringLiteral("Er is geen nieuwe versie beschikbaar."),
                 TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    } else if (MessageDlg(QStringLiteral("Er is geen nieuwe versie beschikbaar.\rWenst u de "
                                         "website te openen?"),
                          TMsgDlgType::mtConfirmation, mbYesNo) == TModalResult::mrYes) {
      OpenWebPage(dialog->UpdatePageURL);
    }
  }
  return outcome;
}

void ApplyMainWindowUpdateSettings(TVexaAppUpdate& update) {
  QFont arial(QStringLiteral("Arial"));
  arial.setPixelSize(12);
  update.FileSizeUnit = TVexaAppUpdateFileSizeUnit::Auto;
  update.Font = arial;
  update.FontReadme = arial;
  update.ProxyAddress.clear();
  update.ProxyPort = QStringLiteral("80");
  update.UpdateFileURL = BuildUpdateFileUrl();
  update.UpdatePageURL = BuildUpdatePageUrl();
  update.HashType = THashType::SHA1;
}
