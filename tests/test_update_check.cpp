/*
 * Runs the update check against a local web server and looks at what the user would see. Each
 * fixture test writes a manifest, points the component at its URL and calls Check, which blocks in
 * the check while a timer inspects and closes the notice dialog and a hook answers message boxes.
 * The findings come back as an Outcome for the assertions. The server is shared by the whole
 * suite, while the temporary folder and the component are new for each test; the manifest section
 * is a global that every test sets again. The last tests drive the notice dialog alone: layout,
 * closing, size texts and the size query.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <optional>

#include "common/BuildConfig.h"
#include "shell/THoofdscherm.h"
#include "support/EventWait.h"
#include "support/TempProgramFolder.h"
#include "support/TestServers.h"
#include "ui/MessageDialog.h"
#include "update/TVexaAppUpdate.h"
#include "update/TVexaAppUpdateNotifyBox.h"
#include "update/core/UpdateManifest.h"

// Texts print as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

// The variable that names the temporary folder (QDir::tempPath()).
#ifdef _WIN32
constexpr char kTempFolderVariable[] = "TMP";
#else
constexpr char kTempFolderVariable[] = "TMPDIR";
#endif

// Catches what the check hands to the user's web browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Qt calls the handler by its name, so Open has to stay a slot with exactly this spelling.
  // Handlers hold for the whole process, not just for this object.
  UrlCatcher() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
  }
  ~UrlCatcher() override {
    // Gives both schemes back, so a later test does not reach a catcher that is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  }
  QStringList opened;
 public Q_SLOTS:
  void Open(const QUrl& url) { opened.append(url.toString()); }
};

// What the notice dialog showed while it was on screen.
struct Shown {
  QString readme;
  bool downloadEnabled = false;
  QString pageUrl;
  QString downloadUrl;
  // True when the global VexaAppUpdateNotifyBox pointed at this very dialog while it was open.
  bool isGlobalReference = false;
  // True when a check started while the dialog was still open returned false.
  bool secondCheckRefused = false;
};

// What one run of Check saw. An empty dialog means that no notice came up; result stays false when
// the check went through the main window, which does not pass it on.
struct Outcome {
  bool result = false;
  std::optional<Shown> dialog;
  QList<MessageDlgRequest> boxes;
};

class UpdateCheckTest : public ::testing::Test {
 protected:
  // Starts one server for all tests of the suite; they add their own files while it runs. The
  // doubled backslashes leave \r\n for nginx to turn into line breaks, so Auth.txt answers 401
  // with a complete manifest as its body.
  static void SetUpTestSuite() {
    web_ = new TestNginx();
    web_->WriteFile(QStringLiteral("readme.txt"), "Nieuw in deze versie:\r\n- caf\xE9\r\n");
    web_->Locations = QStringLiteral(
        "location = /liveupdate/KorvelTV/Auth.txt {\n"
        "  return 401 \"[KorvelTV]\\r\\nVersion=9.0.0.18\\r\\n\";\n"
        "}\n");
    ASSERT_TRUE(web_->Start()) << web_->Log().toStdString();
  }
  static void TearDownTestSuite() {
    delete web_;
    web_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    // The old value is kept before the variable is pointed at this test's own empty folder;
    // whatever the check writes to the temporary folder can then be found by TearDown.
    previousTemp_ = qgetenv(kTempFolderVariable);
    qputenv(kTempFolderVariable, temp_.path().toLocal8Bit());
    update_.Version = QStringLiteral("9.0.0.17");
    update_.UpdatePageURL = QStringLiteral("http://korvel.test/");
    // Constructing the component has just filled this global with the program's name, so it has to
    // be set after update_ exists, as it is here.
    ManifestSection = QStringLiteral("KorvelTV");
  }
  void TearDown() override {
    // Runs before temp_ removes its folder. A downloaded manifest or readme that the check did not
    // delete fails the test here, whatever the test itself was about.
    EXPECT_TRUE(QDir(temp_.path()).isEmpty()) << "a temporary file was left behind";
    qputenv(kTempFolderVariable, previousTemp_);
  }

  // Puts the text on the running server and returns its URL. A name used twice replaces the
  // earlier file, so a test can change the manifest between two checks.
  QString Manifest(const QString& name, const QByteArray& text) {
    web_->WriteFile(QStringLiteral("liveupdate/KorvelTV/") + name, text);
    return web_->Url(QStringLiteral("/liveupdate/KorvelTV/") + name);
  }

  // Runs a check; a notice dialog is looked at and closed with OK, message boxes get `answer`.
  Outcome Check(bool quiet, TModalResult answer = TModalResult::mrNo,
                TVexaAppUpdate* update = nullptr) {
    TVexaAppUpdate& component = update != nullptr ? *update : update_;
    Outcome outcome;
    // Message boxes do not open while the hook lives: each request is recorded in order and gets
    // the same answer at once. That keeps a check without a notice dialog from waiting for a user.
    ScopedMessageDlgHook hook([&](const MessageDlgRequest& request) {
      outcome.boxes.append(request);
      return answer;
    });
    QTimer watch;
    // CheckForUpdate does not return while the notice dialog is open, but the dialog's event loop
    // still delivers timer ticks. That makes this callback the one place where the test can look
    // at the dialog and end it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<TVexaAppUpdateNotifyBox*>(QApplication::activeModalWidget());
      // Passes over ticks that come before the dialog is the active modal window, and those after
      // it has been looked at.
      if (box == nullptr || outcome.dialog) return;
      Shown shown;
      shown.readme = box->ReadmeMemo->toPlainText();
      shown.downloadEnabled = box->DownloadButton->isEnabled();
      shown.pageUrl = box->UpdatePageURL;
      shown.downloadUrl = box->DownloadFileURL;
      shown.isGlobalReference = VexaAppUpdateNotifyBox == box;
      // Asks the same component for another check while the first is still inside its dialog;
      // false means it was refused.
      shown.secondCheckRefused = !component.CheckForUpdate(false);
      if (closeWith_) closeWith_(*box);
      // Stored before the click, because the stored value is also what keeps later ticks from
      // handling the dialog again.
      outcome.dialog = shown;
      box->OKButton->click();
    });
    watch.start(10);
    // A given component belongs to the main window, so the check is started with that window's
    // button. Hoofdscherm must exist by then.
    if (update != nullptr)
      Hoofdscherm->SpeedButton4->click();  // the main window ignores the result
    else
      outcome.result = update_.CheckForUpdate(quiet);
    // The global pointer has to be null again after each check, whether or not a dialog was shown.
    EXPECT_EQ(VexaAppUpdateNotifyBox, nullptr);
    return outcome;
  }

  static TestNginx* web_;
  QTemporaryDir temp_;
  QByteArray previousTemp_;
  TVexaAppUpdate update_;
  // Optional extra step on the open dialog, run just before OK is clicked; a test that leaves it
  // empty only gets the OK click.
  std::function<void(TVexaAppUpdateNotifyBox&)> closeWith_;
};

TestNginx* UpdateCheckTest::web_ = nullptr;

// The message when there is nothing newer. After a failed transfer with a page known, the question
// about opening the website follows it on a second line.
const QString kNoNewer = QStringLiteral("Er is geen nieuwe versie beschikbaar.");

TEST_F(UpdateCheckTest, NewerVersionIsOfferedWithItsReadme) {
  update_.UpdateFileURL = Manifest(QStringLiteral("Updates.txt"),
                                   "[KorvelTV]\r\nVersion=9.0.0.18\r\nReadmeFileURL=" +
                                       web_->Url(QStringLiteral("/readme.txt")).toLatin1() +
                                       "\r\nDownloadFileURL=http://127.0.0.1:1/files/setup.exe\r\n"
                                       "UpdatePageURL=http://korvel.test/nieuw\r\n");
  const Outcome outcome = Check(false);
  EXPECT_TRUE(outcome.result);
  ASSERT_TRUE(outcome.dialog);
  // The server's file is Windows-1252 with CRLF line ends: its byte E9 arrives as é, the line
  // break as a single \n, and the break at the end is gone.
  EXPECT_EQ(outcome.dialog->readme, QStringLiteral("Nieuw in deze versie:\n- café"));
  EXPECT_TRUE(outcome.dialog->downloadEnabled);
  EXPECT_EQ(outcome.dialog->pageUrl, QStringLiteral("http://korvel.test/nieuw"));
  EXPECT_TRUE(outcome.dialog->isGlobalReference);
  EXPECT_TRUE(outcome.dialog->secondCheckRefused);
  EXPECT_TRUE(outcome.boxes.isEmpty());
}

TEST_F(UpdateCheckTest, WithoutDownloadUrlTheButtonIsOffAndThePageStillOpens) {
  // 9.0.0.9 sorts after 9.0.0.17 as text; names in another case and quotes are read.
  update_.UpdateFileURL =
      Manifest(QStringLiteral("NoDownload.txt"), "[korveltv]\r\nVERSION=\"9.0.0.9\"\r\n");
  UrlCatcher urls;
  // Clicks the web page button while the dialog is open. The catcher above must already be there,
  // or the URL would go to the real browser.
  closeWith_ = [](TVexaAppUpdateNotifyBox& box) { box.OpenWebPageButton->click(); };
  const Outcome outcome = Check(false);
  EXPECT_TRUE(outcome.result);
  ASSERT_TRUE(outcome.dialog);
  EXPECT_FALSE(outcome.dialog->downloadEnabled);
  EXPECT_EQ(outcome.dialog->readme, QString());
  // No page in the manifest: the component's page.
  EXPECT_EQ(urls.opened, QStringList{QStringLiteral("http://korvel.test/")});
}

TEST_F(UpdateCheckTest, EqualOrOlderVersionsSayThereIsNoNewerOne) {
  for (const char* version : {"9.0.0.17", "10.0.0.0", "9.0.0.1"}) {
    SCOPED_TRACE(version);
    update_.UpdateFileURL =
        Manifest(QStringLiteral("Same.txt"), QByteArray("[KorvelTV]\r\nVersion=") + version);
    const Outcome outcome = Check(false);
    EXPECT_FALSE(outcome.result);
    EXPECT_FALSE(outcome.dialog);
    ASSERT_EQ(outcome.boxes.size(), 1);
    EXPECT_EQ(outcome.boxes[0].type, TMsgDlgType::mtInformation);
    EXPECT_EQ(outcome.boxes[0].text, kNoNewer);
  }
}

TEST_F(UpdateCheckTest, UnreachableManifestOffersTheWebPage) {
  // This file is not written by any test, so the server answers 404 and the transfer fails.
  update_.UpdateFileURL = web_->Url(QStringLiteral("/liveupdate/KorvelTV/Missing.txt"));
  UrlCatcher urls;
  Outcome outcome = Check(false, TModalResult::mrYes);
  EXPECT_FALSE(outcome.result);
  EXPECT_FALSE(outcome.dialog);
  ASSERT_EQ(outcome.boxes.size(), 1);
  EXPECT_EQ(outcome.boxes[0].type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(outcome.boxes[0].text, kNoNewer + QStringLiteral("\nWenst u de website te openen?"));
  EXPECT_EQ(outcome.boxes[0].buttons, mbYesNo);
  EXPECT_EQ(urls.opened, QStringList{QStringLiteral("http://korvel.test/")});

  // Answered Nee: nothing opens. Without a page of its own: the plain information.
  urls.opened.clear();
  Check(false, TModalResult::mrNo);
  EXPECT_TRUE(urls.opened.isEmpty());
  // With neither a manifest nor a page of the component there is nothing to open, so the question
  // is left out.
  update_.UpdatePageURL.clear();
  outcome = Check(false);
  ASSERT_EQ(outcome.boxes.size(), 1);
  EXPECT_EQ(outcome.boxes[0].text, kNoNewer);
  EXPECT_EQ(outcome.boxes[0].type, TMsgDlgType::mtInformation);
}

TEST_F(UpdateCheckTest, ANonHttpPageIsNeverOpened) {
  // There is no Version line, so the check ends in the question about the website. It is answered
  // with Ja, which leaves the file: scheme as the reason that nothing opens.
  update_.UpdateFileURL = Manifest(QStringLiteral("FilePage.txt"),
                                   "[KorvelTV]\r\nUpdatePageURL=file:///etc/passwd\r\n");
  UrlCatcher urls;
  const Outcome outcome = Check(false, TModalResult::mrYes);
  ASSERT_EQ(outcome.boxes.size(), 1);
  EXPECT_EQ(outcome.boxes[0].type, TMsgDlgType::mtConfirmation);
  EXPECT_TRUE(urls.opened.isEmpty());
}

// Goes through the two endings that show a box in a normal check, a failed transfer and an equal
// version. Quiet changes what is shown, not the false result.
TEST_F(UpdateCheckTest, QuietShowsNoBox) {
  update_.UpdateFileURL = web_->Url(QStringLiteral("/liveupdate/KorvelTV/Missing.txt"));
  Outcome outcome = Check(true);
  EXPECT_FALSE(outcome.result);
  EXPECT_TRUE(outcome.boxes.isEmpty());
  update_.UpdateFileURL = Manifest(QStringLiteral("Same.txt"), "[KorvelTV]\r\nVersion=9.0.0.17");
  outcome = Check(true);
  EXPECT_FALSE(outcome.result);
  EXPECT_TRUE(outcome.boxes.isEmpty());
  EXPECT_FALSE(outcome.dialog);
}

// UpdateFileURL is still empty, as construction leaves it. Although the component has a page, the
// box is the plain text without the question, unlike after a failed transfer; the unchanged access
// log shows that the server was not asked.
TEST_F(UpdateCheckTest, NoManifestUrlMakesNoRequest) {
  const QString before = web_->AccessLog();
  const Outcome outcome = Check(false);
  EXPECT_FALSE(outcome.result);
  ASSERT_EQ(outcome.boxes.size(), 1);
  EXPECT_EQ(outcome.boxes[0].text, kNoNewer);
  EXPECT_EQ(web_->AccessLog(), before);
}

TEST_F(UpdateCheckTest, The401BodyIsReadAsTheManifest) {
  // Served by the location set up for the suite. The dialog can only come from the version in the
  // body, so the status alone must not count as a failed transfer.
  update_.UpdateFileURL = web_->Url(QStringLiteral("/liveupdate/KorvelTV/Auth.txt"));
  const Outcome outcome = Check(false);
  EXPECT_TRUE(outcome.result);
  EXPECT_TRUE(outcome.dialog);
}

TEST_F(UpdateCheckTest, AFailedReadmeShowsTheFailureLine) {
  update_.UpdateFileURL = Manifest(QStringLiteral("BadReadme.txt"),
                                   "[KorvelTV]\r\nVersion=9.1\r\nReadmeFileURL=" +
                                       web_->Url(QStringLiteral("/gone.txt")).toLatin1() + "\r\n");
  const Outcome outcome = Check(false);
  EXPECT_TRUE(outcome.result);
  ASSERT_TRUE(outcome.dialog);
  EXPECT_EQ(outcome.dialog->readme, QStringLiteral("Mislukt: 404 Not Found"));
}

// A manifest whose section comes first and whose length is made up to size with comment lines.
QByteArray ManifestOfSize(qsizetype size, const QByteArray& section) {
  // A comment line is 1 + 77 + 2 = 80 bytes. With the 30-byte section used below and a size of
  // 1048576, 13106 lines fit and 66 semicolons fill the rest. The size must be at least that of
  // the section, or the result is longer than asked.
  QByteArray text = section;
  const QByteArray comment = ";" + QByteArray(77, '-') + "\r\n";
  while (text.size() + comment.size() <= size) text += comment;
  text += QByteArray(size - text.size(), ';');
  return text;
}

// A manifest must come whole, and a server that sends more than the bound has none to give: the
// transfer fails as an unreachable manifest does, and the rest is never fetched.
TEST_F(UpdateCheckTest, AManifestOverTheBoundIsAFailedTransfer) {
  const QByteArray section = "[KorvelTV]\r\nVersion=9.0.0.18\r\n";
  // Exactly 1048576 bytes is still accepted; the last part of this test adds a single byte and is
  // refused. Together they pin the bound from both sides.
  update_.UpdateFileURL = Manifest(QStringLiteral("Whole.txt"), ManifestOfSize(1 << 20, section));
  Outcome outcome = Check(false);
  EXPECT_TRUE(outcome.result);
  EXPECT_TRUE(outcome.dialog);

  const qsizetype huge = 64 << 20;
  update_.UpdateFileURL = Manifest(QStringLiteral("Huge.txt"), ManifestOfSize(huge, section));
  outcome = Check(false);
  EXPECT_FALSE(outcome.result);
  EXPECT_FALSE(outcome.dialog);
  ASSERT_EQ(outcome.boxes.size(), 1);
  EXPECT_EQ(outcome.boxes[0].text, kNoNewer + QStringLiteral("\nWenst u de website te openen?"));
  // Below zero means the server has not logged the request yet. nginx writes its log line when a
  // request ends, which can be after the check has returned, hence the wait.
  qint64 sent = -1;
  ASSERT_TRUE(WaitFor(
      [&] {
        return (sent = web_->BodyBytesSent(QStringLiteral("/liveupdate/KorvelTV/Huge.txt"))) >= 0;
      },
      10000));
  // More than the bound may have left the server, since sent bytes also sit in socket buffers.
  // Half of the 64 MB leaves room for that and still shows that the transfer was broken off.
  EXPECT_LT(sent, huge / 2);

  // The section stands at the front, so a manifest cut at the bound would still give version
  // 9.0.0.18. No dialog here means that a cut manifest is not used.
  update_.UpdateFileURL =
      Manifest(QStringLiteral("OneOver.txt"), ManifestOfSize((1 << 20) + 1, section));
  outcome = Check(false);
  EXPECT_FALSE(outcome.result);
  EXPECT_FALSE(outcome.dialog);
}

// A readme is only shown: its first megabyte is, the rest is left on the server.
TEST_F(UpdateCheckTest, AReadmeOverTheBoundIsCut) {
  QByteArray readme;
  // Builds just over 3 MB. The line numbers make every part different, so showing another piece of
  // the file would not pass for the first megabyte.
  for (int line = 0; readme.size() < (3 << 20); ++line)
    readme += "Regel " + QByteArray::number(line) + " van de uitleg\r\n";
  web_->WriteFile(QStringLiteral("long-readme.txt"), readme);
  update_.UpdateFileURL =
      Manifest(QStringLiteral("LongReadme.txt"),
               "[KorvelTV]\r\nVersion=9.1\r\nReadmeFileURL=" +
                   web_->Url(QStringLiteral("/long-readme.txt")).toLatin1() + "\r\n");
  const Outcome outcome = Check(false);
  ASSERT_TRUE(outcome.dialog);
  // The cut is made in the bytes, wherever in a line it falls, and decoding comes after it; the
  // expected text is made in the same order.
  EXPECT_EQ(outcome.dialog->readme, DecodeReadme(readme.first(1 << 20)));
}

// Editors that save "UTF-8" put a mark first; the manifest still reads.
TEST_F(UpdateCheckTest, AManifestWithAUtf8MarkIsRead) {
  update_.UpdateFileURL =
      Manifest(QStringLiteral("Marked.txt"), "\xEF\xBB\xBF[KorvelTV]\r\nVersion=9.0.0.18\r\n");
  const Outcome outcome = Check(false);
  EXPECT_TRUE(outcome.result);
  EXPECT_TRUE(outcome.dialog);
}

TEST_F(UpdateCheckTest, ATemporaryFileThatCannotBeMadeEndsTheCheckWithAnError) {
  // A temporary folder that is a file: no file can be made in it.
  QTemporaryFile notAFolder;
  // The file gets its name when it is opened. It lies in this test's own folder and is deleted at
  // the end of the test, before TearDown looks for files left behind.
  ASSERT_TRUE(notAFolder.open());
  qputenv(kTempFolderVariable, notAFolder.fileName().toLocal8Bit());
  // Makes sure Qt really takes the file for the temporary folder; otherwise the check would
  // succeed and prove nothing.
  ASSERT_EQ(QDir::tempPath(), notAFolder.fileName());
  update_.UpdateFileURL = Manifest(QStringLiteral("Updates.txt"), "[KorvelTV]\r\nVersion=9.1");
  // This failure is reported by the exception, so any message box counts as an error.
  ScopedMessageDlgHook hook([](const MessageDlgRequest&) {
    ADD_FAILURE() << "a box";
    return TModalResult::mrOk;
  });
  EXPECT_THROW(update_.CheckForUpdate(false), KorvelError);
  // The running mark must be cleared on the way out of the exception too, or later checks in this
  // process would be refused.
  EXPECT_FALSE(TVexaAppUpdate::CheckRunning());
  EXPECT_EQ(VexaAppUpdateNotifyBox, nullptr);
}

TEST_F(UpdateCheckTest, ConstructionSetsTheSectionFromTheProgramName) {
  // Emptied first, so that the name found afterwards can only have come from the constructor.
  ManifestSection.clear();
  TVexaAppUpdate another;
  EXPECT_EQ(ManifestSection, QStringLiteral("test_update_check"));
  EXPECT_EQ(another.FileSizeUnit, TVexaAppUpdateFileSizeUnit::Auto);
  EXPECT_EQ(another.HashType, THashType::None);
  EXPECT_EQ(another.ProxyPort, QStringLiteral("80"));
  EXPECT_EQ(another.Font.family(), QStringLiteral("Segoe UI"));
  EXPECT_EQ(another.Font.pointSize(), 9);
  EXPECT_EQ(another.FontReadme.family(), QStringLiteral("Calibri"));
  EXPECT_TRUE(another.UpdateFileURL.isEmpty());
  // The main window's settings go on top of the defaults: no digest becomes SHA-1, Calibri becomes
  // Arial, and the font goes from 9 points to 12 pixels, which is why the two sizes are read with
  // different calls.
  ApplyMainWindowUpdateSettings(another);
  EXPECT_EQ(another.HashType, THashType::SHA1);
  EXPECT_EQ(another.Font.pixelSize(), 12);
  EXPECT_EQ(another.FontReadme.family(), QStringLiteral("Arial"));
  EXPECT_TRUE(another.UpdateFileURL.endsWith(QStringLiteral("/liveupdate/KorvelTV/Updates.txt")));
}

TEST_F(UpdateCheckTest, UpdateControleChecksWithTheMainWindowsComponent) {
  TempProgramFolder folder;
  Hoofdscherm = new THoofdscherm;
  TVexaAppUpdate& component = Hoofdscherm->VexaAppUpdate1;
  // Constructing the window constructs its component, which overwrites the section that SetUp had
  // set. It has to be put back before a manifest with [KorvelTV] can be read.
  EXPECT_EQ(ManifestSection, QStringLiteral("test_update_check"));
  ManifestSection = QStringLiteral("KorvelTV");
  EXPECT_EQ(component.Version, BuildVersion());
  EXPECT_EQ(component.UpdateFileURL, BuildUpdateFileUrl());
  EXPECT_EQ(component.UpdatePageURL, BuildUpdatePageUrl());
  EXPECT_EQ(component.HashType, THashType::SHA1);

  // The values of the build have been checked above; from here on the component is pointed at the
  // test server.
  component.Version = QStringLiteral("9.0.0.17");
  component.UpdateFileURL =
      Manifest(QStringLiteral("Updates.txt"), "[KorvelTV]\r\nVersion=9.0.0.18\r\n");
  // The offscreen desktop has no notification area, which the window says once; not our box.
  auto withoutTrayNotice = [](Outcome outcome) {
    outcome.boxes.removeIf([](const MessageDlgRequest& box) {
      return box.text.startsWith(QStringLiteral("Er is geen systeemvak"));
    });
    return outcome;
  };
  // Goes through the button of the main window, so outcome.result says nothing here and the dialog
  // and the boxes are what is judged.
  Outcome outcome = withoutTrayNotice(Check(false, TModalResult::mrNo, &component));
  EXPECT_TRUE(outcome.dialog);
  // The first half keeps an empty optional from being read when no dialog came up.
  EXPECT_TRUE(outcome.dialog && outcome.dialog->secondCheckRefused);
  EXPECT_TRUE(outcome.boxes.isEmpty()) << outcome.boxes.value(0).text.toStdString();

  component.UpdateFileURL =
      Manifest(QStringLiteral("Updates.txt"), "[KorvelTV]\r\nVersion=9.0.0.17\r\n");
  outcome = withoutTrayNotice(Check(false, TModalResult::mrNo, &component));
  EXPECT_FALSE(outcome.dialog);
  ASSERT_EQ(outcome.boxes.size(), 1);
  EXPECT_EQ(outcome.boxes[0].text, kNoNewer);
  // Check clicks through this global pointer, so it is cleared along with the window.
  delete Hoofdscherm;
  Hoofdscherm = nullptr;
}

TEST(NotifyBox, LayoutAsDesigned) {
  TVexaAppUpdateNotifyBox box;
  EXPECT_EQ(box.windowTitle(), QStringLiteral("Nieuwe versie is beschikbaar"));
  EXPECT_EQ(box.size(), QSize(690, 313));
  // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
  EXPECT_EQ(box.minimumSize(), box.maximumSize());
  EXPECT_FALSE(box.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(box.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(box.ReadmeMemo->geometry(), QRect(8, 8, 461, 257));
  EXPECT_TRUE(box.ReadmeMemo->isReadOnly());
  EXPECT_EQ(box.ReadmeMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(box.ReadmeMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(box.ReadmeMemo->palette().color(QPalette::Base), QColor(0xFF, 0xFB, 0xF0));
  // An empty text document still has one block, so this says the box starts without text.
  EXPECT_EQ(box.ReadmeMemo->document()->blockCount(), 1);
  EXPECT_EQ(box.DownloadButton->geometry(), QRect(7, 278, 229, 25));
  EXPECT_EQ(box.DownloadButton->text(), QStringLiteral("Download en installeer"));
  EXPECT_EQ(box.OpenWebPageButton->geometry(), QRect(249, 278, 131, 25));
  EXPECT_EQ(box.OpenWebPageButton->text(), QStringLiteral("Open webpagina"));
  EXPECT_EQ(box.OKButton->geometry(), QRect(395, 278, 74, 25));
  EXPECT_EQ(box.OKButton->text(), QStringLiteral("OK"));
  EXPECT_TRUE(box.OKButton->isDefault());
  for (QPushButton* button : {box.DownloadButton, box.OpenWebPageButton, box.OKButton}) {
    EXPECT_EQ(button->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(button->font().pixelSize(), 12);
  }
  // Flush with the right edge over the full height: 461 + 229 = 690.
  EXPECT_EQ(box.Image1->geometry(), QRect(690 - 229, 0, 229, 313));
  EXPECT_FALSE(box.Image1->pixmap().isNull());
  EXPECT_EQ(box.palette().color(QPalette::Window), QColor(Qt::white));
  // Keyboard order: the tab stops met walking the focus chain from the text box.
  QList<QWidget*> order;
  QWidget* widget = box.ReadmeMemo;
  // The focus chain is a ring that also holds widgets Tab does not stop at, so those are filtered
  // out. The walk ends back at the text box, or at ten stops if it does not get there.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order.append(widget);
    widget = widget->nextInFocusChain();
  } while (widget != box.ReadmeMemo && order.size() < 10);
  EXPECT_EQ(order, (QList<QWidget*>{box.ReadmeMemo, box.DownloadButton, box.OpenWebPageButton,
                                    box.OKButton}));
}

TEST(NotifyBox, EscapeAndOkEndTheDialog) {
  TVexaAppUpdateNotifyBox box;
  // Queued before exec and run by its event loop, since exec does not return until the dialog
  // ends. OK gives Rejected just as Esc does, so the result does not tell the two apart.
  QTimer::singleShot(0, [&] { box.OKButton->click(); });
  EXPECT_EQ(box.exec(), QDialog::Rejected);
  QTimer::singleShot(0, [&] { box.reject(); });  // what Esc and the close button do
  EXPECT_EQ(box.exec(), QDialog::Rejected);
}

TEST(NotifyBox, SizesInTheUnitAndWithTheSeparatorOfTheUser) {
  TVexaAppUpdateNotifyBox box;
  box.Locale = QLocale(QStringLiteral("en_US"));
  // 1048576 / 1024 = 1024 KB, grouped with the comma of en_US. In bytes nothing is divided, and
  // the Dutch locale groups with a dot.
  EXPECT_EQ(box.FormatFileSize(1048576), QStringLiteral("1,024 KB"));
  box.FileSizeUnit = TVexaAppUpdateFileSizeUnit::Bytes;
  box.Locale = QLocale(QStringLiteral("nl_NL"));
  EXPECT_EQ(box.FormatFileSize(123456), QStringLiteral("123.456 B"));
  EXPECT_EQ(box.FileNameFromURL(QStringLiteral("http://x.test/files/setup.exe")),
            QStringLiteral("setup.exe"));
}

TEST(NotifyBox, DownloadSizeFromTheHeadRequest) {
  TestNginx web;
  web.WriteFile(QStringLiteral("files/setup.exe"), QByteArray(4321, 'k'));
  ASSERT_TRUE(web.Start()) << web.Log().toStdString();
  RawHttpServer noBlank;
  // No blank after the colon: the size is expected to be 0, while the header in capitals with a
  // blank is read as 1234.
  noBlank.Response = "HTTP/1.0 200 OK\r\nContent-Length:1234\r\n\r\n";
  ASSERT_TRUE(noBlank.Listen());
  RawHttpServer capitals;
  capitals.Response = "HTTP/1.0 200 OK\r\nCONTENT-LENGTH: 1234\r\n\r\n";
  ASSERT_TRUE(capitals.Listen());
  RawHttpServer none;
  none.Response = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
  ASSERT_TRUE(none.Listen());
  RawHttpServer huge;
  // One more than the largest int, 2147483647; the query gives 0 for it, not a wrapped negative
  // number.
  huge.Response = "HTTP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\n";
  ASSERT_TRUE(huge.Listen());

  struct Case {
    QString url;
    int size;
  };
  const Case cases[] = {
      {web.Url(QStringLiteral("/files/setup.exe")), 4321},
      {web.Url(QStringLiteral("/files/missing.exe")), 0},
      {capitals.Url(QStringLiteral("/setup.exe")), 1234},
      {noBlank.Url(QStringLiteral("/setup.exe")), 0},
      {none.Url(QStringLiteral("/setup.exe")), 0},
      {huge.Url(QStringLiteral("/setup.exe")), 0},
      {QStringLiteral("http://127.0.0.1:%1/setup.exe").arg(FreeLoopbackPort()), 0},
      {QStringLiteral("ftp://127.0.0.1/setup.exe"), 0},
  };
  TVexaAppUpdateNotifyBox box;
  QLabel status;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    // Emptied each round, so the text checked below must come from this query. It is expected for
    // addresses that give no size as well, the ftp one included.
    status.clear();
    box.HttpCli1.URL = c.url;
    EXPECT_EQ(box.QueryDownloadSize(box.HttpCli1, &status), c.size);
    EXPECT_EQ(status.text(), QStringLiteral("Zoek naar bestandsinformatie"));
  }
  // Shows that the size was asked with HEAD, which brings the headers and not the file itself.
  EXPECT_TRUE(web.AccessLog().contains(QStringLiteral("\"HEAD /files/setup.exe HTTP/1.0\"")))
      << web.AccessLog().toStdString();
}

}  // namespace

#include "test_update_check.moc"
