/*
 * Tests the program's main window and its dealings with the monitor window, the tray icon, the
 * settings files and the program folders. A fixture builds the whole program in a temporary folder
 * and records message boxes instead of showing them, and the tests then drive the global windows
 * Hoofdscherm and TVMonitor through their actions and timer methods. Those globals belong to the
 * running program, so a test uses them between Start and Stop. Stop destroys the program, which
 * writes its settings, so checks on written files come after it. Tests that need a real event loop
 * queue their action first and set a three-second deadline, so a hang becomes a failure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/BuildConfig.h"
#include "common/VersionInfo.h"
#include "monitor/TTVMonitor.h"
#include "platform/ui/NotificationAreaWatch.h"
#include "shell/KorvelProgram.h"
#include "shell/THoofdscherm.h"
#include "shell/TSettingsStorage.h"
#include "shell/TVMonitorStorage.h"
#include "support/TempProgramFolder.h"
#include "ui/Artwork.h"
#include "ui/MessageDialog.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A file that can't be opened reads the same as an empty one. A comparison of two results
// therefore proves something only when one side is known to hold bytes.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The reference for a run in which no setting was changed. It is compared byte for byte, so line
// ends and indentation count as much as the values.
QByteArray FirstRunSettings() {
  return ReadBytes(QStringLiteral(KORVEL_TEST_DATA "/e2e/KorvelTV.first-run.xml"));
}

// A settings file as the program writes it, with the given values.
QByteArray SettingsFile(const char* autoBrello, const char* brelloUpdate,
                        const char* brelloPubUpdate, const char* internationaal = "FALSE") {
  // The same text serves as input before a start and as the expected output after an end. For both
  // uses the CRLF line ends, the two-space steps and the order of the elements have to match what
  // the program writes. The two Reklame boxes are fixed at FALSE, so a test that ticks one of them
  // can't use this helper.
  return QByteArray(
             "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
             "<Configuration>\r\n"
             "  <Hoofdscherm>\r\n"
             "    <FormVersion>0</FormVersion>\r\n"
             "    <AutoBrello_Checked>") +
         autoBrello +
         "</AutoBrello_Checked>\r\n"
         "    <EnkelReklame_Checked>FALSE</EnkelReklame_Checked>\r\n"
         "    <NooitReklame_Checked>FALSE</NooitReklame_Checked>\r\n"
         "    <Internationaal_Checked>" +
         internationaal +
         "</Internationaal_Checked>\r\n"
         "    <BrelloUpdate_Position>" +
         brelloUpdate +
         "</BrelloUpdate_Position>\r\n"
         "    <BrelloPubUpdate_Position>" +
         brelloPubUpdate +
         "</BrelloPubUpdate_Position>\r\n"
         "  </Hoofdscherm>\r\n"
         "</Configuration>\r\n";
}

// The program as its start-up builds it, in a temporary program folder, with every box answered
// at once and recorded. The desktop has no notification area (the offscreen one on Linux has none;
// on Windows Qt says there always is one); AddTrayIcon stands in for a desktop that has one.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    // Tests hide and close windows freely. With Qt's default, the last window closing could end an
    // event loop, and the tests of the program's end could pass without the program having asked
    // for it.
    qApp->setQuitOnLastWindowClosed(false);
    // Set before a program exists, so that start-up already finds no notification area, whatever
    // the desktop running the tests offers.
    NotificationAreaWatch::SetAnswerForTests(false);
  }
  ~MainWindowTest() override {
    // The program goes first, while the fixed answer about the notification area and the box hook
    // are still in force. The settings for the whole application are put back after it, for the
    // tests that follow.
    Stop();
    NotificationAreaWatch::SetAnswerForTests(std::nullopt);
    qApp->setQuitOnLastWindowClosed(true);
  }

  void Start() {
    // The new program is built before the assignment would drop an old one. A test that starts
    // twice has to call Stop in between, or two programs would exist at once over the same globals
    // and the second would not see the first one's saved settings.
    program_ = std::make_unique<KorvelProgram>();
    // The display cycle is a subject of its own; its ticks would read the feed mid-test.
    TVMonitor->Cycle.Timer1.stop();
    // Both timers are stopped before control returns to an event loop, so neither can have ticked
    // yet.
    TVMonitor->Cycle.Inter.stop();
  }
  // Started and shown as the program shows itself, with an icon in the notification area when
  // asked.
  void StartShown(bool trayIcon = false) {
    // The icon is added after the program is built but before it is shown, so the first showing
    // already happens with an icon in place. The events are then run so that visibility and window
    // state have settled before a test reads them.
    Start();
    if (trayIcon) Hoofdscherm->AddTrayIcon();
    program_->Show();
    QCoreApplication::processEvents();
  }
  // The end of the program: both settings files are written.
  void Stop() { program_.reset(); }

  QString Path(const char* relative) const { return folder_.path(QString::fromUtf8(relative)); }

  // Members are destroyed from the bottom up, so the order here matters: the program ends before
  // the hook goes, the hook before the list it fills, and the folder goes last, after the settings
  // have been written into it.
  TempProgramFolder folder_;
  std::vector<MessageDlgRequest> boxes_;
  // Answering with mrOk at once keeps a box from waiting for a user who isn't there. The request
  // is kept so that a test can check its type, caption, buttons and text, or that no box came at
  // all.
  ScopedMessageDlgHook hook_{[this](const MessageDlgRequest& request) {
    boxes_.push_back(request);
    return TModalResult::mrOk;
  }};
  std::unique_ptr<KorvelProgram> program_;
};

// The three states the tests tell apart. Hiding the main window gives kNo when there is a tray
// icon to bring it back, and kMinimised when there is none.
enum class Shown { kNo, kMinimised, kYes };

const char* Name(Shown state) {
  switch (state) {
    case Shown::kNo:
      return "hidden";
    case Shown::kMinimised:
      return "minimised";
    case Shown::kYes:
      return "shown";
  }
  return "?";
}

Shown StateOf(const QWidget* window) {
  // Visibility is asked first because Qt counts a minimised window as visible, and because a
  // hidden window may still carry the minimised flag. Asking the other way round would report such
  // a hidden window as minimised.
  if (!window->isVisible()) return Shown::kNo;
  return window->isMinimized() ? Shown::kMinimised : Shown::kYes;
}

void Bring(QWidget* window, Shown state) {
  switch (state) {
    case Shown::kNo:
      window->hide();
      break;
    case Shown::kMinimised:
      window->showMinimized();
      break;
    case Shown::kYes:
      // A plain show() would keep a minimised window minimised; showNormal also clears that state.
      window->showNormal();
      break;
  }
  // Some effects of a change of window state arrive as events. They are handled here so that they
  // don't mix with the event a test is about to send.
  QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------------------------
// The window as built.

TEST_F(MainWindowTest, CaptionCarriesTheProgramVersion) {
  Start();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                  .match(BuildVersion())
                  .hasMatch());
  EXPECT_EQ(Hoofdscherm->ProgramVersion(), BuildVersion());
  EXPECT_EQ(Hoofdscherm->windowTitle(), QStringLiteral("Korvel® Brello - v") + BuildVersion());
  EXPECT_EQ(Hoofdscherm->windowTitle(), QStringLiteral("Korvel® Brello - v1.0.0.0"));
  EXPECT_EQ(Hoofdscherm->emiVerInfo1.FileName, QCoreApplication::applicationFilePath());
}

TEST_F(MainWindowTest, PageFillsTheClientAreaWithPictureAndButton) {
  StartShown();
  EXPECT_EQ(Hoofdscherm->centralWidget(), Hoofdscherm->RzPageControl1);
  EXPECT_EQ(Hoofdscherm->RzPageControl1->size(), QSize(570, 374));
  EXPECT_EQ(Hoofdscherm->TabSheet1->geometry(), QRect(0, 0, 570, 374));
  EXPECT_EQ(Hoofdscherm->TabSheet1->windowTitle(), QStringLiteral("Instellingen"));
  EXPECT_EQ(Hoofdscherm->TabSheet1->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_TRUE(Hoofdscherm->TabSheet1->autoFillBackground());

  EXPECT_EQ(Hoofdscherm->SpeedButton4->text(), QStringLiteral("UPDATE CONTROLE"));
  EXPECT_EQ(Hoofdscherm->SpeedButton4->geometry(), QRect(16, 248, 209, 33));
  // The button has a fixed width of 209, so its text and margins must ask for no more than that in
  // the font in use.
  EXPECT_LE(Hoofdscherm->SpeedButton4->sizeHint().width(), 209);

  // The picture is 264 wide and stands against the right edge of the 570 wide page, so its left
  // edge is at 570 - 264 = 306, well clear of the button, which ends at 16 + 209 = 225.
  EXPECT_EQ(Hoofdscherm->Image2->geometry(), QRect(570 - 264, 0, 264, 374));
  EXPECT_TRUE(Hoofdscherm->Image2->hasScaledContents());
  EXPECT_FALSE(Hoofdscherm->Image2->pixmap().isNull());
}

// The picture beside the window's controls fills the right side of the page.
TEST_F(MainWindowTest, ShowsThePictureBesideTheControls) {
  // A window built on its own, without the program around it, shows that the picture comes from
  // the window's own construction.
  THoofdscherm window;
  const QSize size(264, 374);
  EXPECT_EQ(window.Image2->geometry(), QRect(QPoint(570 - 264, 0), size));
  const QImage drawn = DrawDecorativePicture(size);
  // QImage compares pixel formats too, and going through a pixmap may change the format. The image
  // is converted back first, so that just the drawn pixels decide.
  EXPECT_EQ(window.Image2->pixmap().toImage().convertToFormat(drawn.format()), drawn);
}

TEST_F(MainWindowTest, FirstShownInTheMiddleOfTheWorkArea) {
  StartShown();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint offset = Hoofdscherm->frameGeometry().center() - area.center();
  // Halving odd widths and heights can put either centre off by a pixel in each direction, hence
  // an allowance of 2 for the sum of both offsets.
  EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
  // Hidden and shown again, it comes back where it was.
  const QPoint where = Hoofdscherm->pos();
  Hoofdscherm->hide();
  Hoofdscherm->show();
  EXPECT_EQ(Hoofdscherm->pos(), where);
}

TEST_F(MainWindowTest, RendersWithoutClippedTexts) {
  StartShown();
  const QImage image = Hoofdscherm->grab().toImage();
  // grab() gives device pixels while widget sizes are in logical ones. On a screen with ratio 2
  // the image is twice as wide and high as the window, and the point probed below has to be scaled
  // in the same way.
  EXPECT_EQ(image.size(), Hoofdscherm->size() * image.devicePixelRatio());
  // The page is white where no control stands (below the button, left of the picture).
  EXPECT_EQ(QColor(image.pixel(QPoint(100, Hoofdscherm->height() - 20) * image.devicePixelRatio())),
            QColor(Qt::white));
  // No control of the page is narrower than its contents ask for, so no text is cut off.
  for (QWidget* control : Hoofdscherm->TabSheet1->findChildren<QWidget*>()) {
    // The picture holds no text and is scaled to its place, so its size hint says nothing about
    // clipping.
    if (control == Hoofdscherm->Image2) continue;
    EXPECT_LE(control->sizeHint().width(), control->width()) << control->objectName().toStdString();
  }
  // To look at the window by eye, run with KORVEL_SNAPSHOT_DIR set to a folder.
  const QByteArray folder = qgetenv("KORVEL_SNAPSHOT_DIR");
  if (!folder.isEmpty()) {
    QDir().mkpath(QString::fromLocal8Bit(folder));
    image.save(QString::fromLocal8Bit(folder) + QStringLiteral("/hoofdscherm.png"));
  }
}

// ---------------------------------------------------------------------------------------------
// Menus and tray icon.

TEST_F(MainWindowTest, MenuBarHasBestandAndTVMonitor) {
  Start();
  const QList<QAction*> top = Hoofdscherm->menuBar()->actions();
  // An assertion and not an expectation, since the lines below index into the list and would read
  // past its end if an entry were missing.
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[0], Hoofdscherm->Bestand1->menuAction());
  EXPECT_EQ(Hoofdscherm->Bestand1->title(), QStringLiteral("Bestand"));
  EXPECT_EQ(top[1], Hoofdscherm->VMonitor1);
  EXPECT_EQ(Hoofdscherm->VMonitor1->text(), QStringLiteral("TV Monitor"));
  EXPECT_EQ(Hoofdscherm->VMonitor1->menu(), nullptr);  // acts when clicked

  const QList<QAction*> file = Hoofdscherm->Bestand1->actions();
  ASSERT_EQ(file.size(), 1);
  EXPECT_EQ(file[0], Hoofdscherm->Sluiten1);
  EXPECT_EQ(Hoofdscherm->Sluiten1->text(), QStringLiteral("Toepassing verbergen"));
  // Icons are compared by their pixels at size 16. This shows which picture an action carries,
  // which a check for a non-empty icon would not.
  EXPECT_EQ(Hoofdscherm->Sluiten1->icon().pixmap(16).toImage(), StopPicture().toImage());
}

TEST_F(MainWindowTest, TrayMenuHasMonitorDetailsAndAfsluitenWithPictures) {
  Start();
  // The whole menu is checked by position, separators included, so a new entry anywhere shifts the
  // indices below. Afsluiten carries the same stop picture as the hiding entry in the Bestand
  // menu, although one ends the program and the other hides the window.
  const QList<QAction*> items = Hoofdscherm->PopupMenu1->actions();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0], Hoofdscherm->VMonitor2);
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2], Hoofdscherm->Details1);
  EXPECT_TRUE(items[3]->isSeparator());
  EXPECT_EQ(items[4], Hoofdscherm->Afsluiten1);
  EXPECT_EQ(Hoofdscherm->VMonitor2->text(), QStringLiteral("TV Monitor"));
  EXPECT_EQ(Hoofdscherm->Details1->text(), QStringLiteral("Details"));
  EXPECT_EQ(Hoofdscherm->Afsluiten1->text(), QStringLiteral("Afsluiten"));
  EXPECT_EQ(Hoofdscherm->VMonitor2->icon().pixmap(16).toImage(), ScreenPicture().toImage());
  EXPECT_EQ(Hoofdscherm->Details1->icon().pixmap(16).toImage(), InfoScreenPicture().toImage());
  EXPECT_EQ(Hoofdscherm->Afsluiten1->icon().pixmap(16).toImage(), StopPicture().toImage());
}

TEST_F(MainWindowTest, WithoutNotificationAreaTheWindowSaysSoOnceAMinuteAfterStart) {
  StartShown();
  EXPECT_FALSE(Hoofdscherm->HasNotificationArea());
  EXPECT_EQ(Hoofdscherm->TrayIcon1, nullptr);
  EXPECT_TRUE(boxes_.empty());  // a panel may still be on its way
  // The timer's method is called directly, so the test needn't wait for the real delay. The box
  // must come from this call and not from the showing before it, which is why the list was checked
  // as empty first.
  Hoofdscherm->NoTrayNoticeTimer();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].type, TMsgDlgType::mtInformation);
  EXPECT_EQ(boxes_[0].caption, QStringLiteral("Korvel® informatie"));
  EXPECT_THAT(boxes_[0].buttons, ElementsAre(TMsgDlgBtn::mbOK));
  // No task bar is promised: the desktop may have none.
  EXPECT_THAT(boxes_[0].text.toStdString(), HasSubstr("\"Korvel TV\""));
  EXPECT_THAT(boxes_[0].text.toStdString(), Not(HasSubstr("taakbalk")));

  // Hiding, asking for details and showing again each touch the window's visibility. None of them
  // may bring the message a second time, so the count stays at 1.
  Hoofdscherm->Sluiten1->trigger();
  Hoofdscherm->Details1->trigger();
  Hoofdscherm->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(MainWindowTest, NotificationAreaThatComesLaterGetsTheIconAndNoBox) {
  StartShown();
  ASSERT_FALSE(Hoofdscherm->HasNotificationArea());
  Hoofdscherm->AddTrayIcon();  // as when the panel comes up
  ASSERT_TRUE(Hoofdscherm->HasNotificationArea());
  // The tick may still come after an icon has arrived. It has to look at the state of that moment,
  // not at the one found at start-up.
  Hoofdscherm->NoTrayNoticeTimer();
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainWindowTest, WithoutNotificationAreaTheWordWaitsForTheMonitorToClose) {
  StartShown();
  // With no icon the main window is now minimised, and the monitor is opened without a modal loop,
  // so the call returns and the test can go on.
  Hoofdscherm->Sluiten1->trigger();
  Hoofdscherm->VMonitor2->trigger();
  ASSERT_TRUE(TVMonitor->isVisible());
  Hoofdscherm->NoTrayNoticeTimer();
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes_.empty()) << "a box would lie behind the monitor";

  // Closing the monitor does two things here: it brings the main window back and it gives the
  // message that was held back at the tick. Exactly one box is expected, so the message is
  // postponed and not repeated.
  TVMonitor->Sluiten1Click();
  QCoreApplication::processEvents();
  EXPECT_EQ(StateOf(Hoofdscherm), Shown::kYes);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].type, TMsgDlgType::mtInformation);
}

TEST_F(MainWindowTest, TrayIconCarriesTooltipMenuAndDoubleClick) {
  StartShown(/*trayIcon=*/true);
  ASSERT_TRUE(Hoofdscherm->HasNotificationArea());
  QSystemTrayIcon* icon = Hoofdscherm->TrayIcon1;
  EXPECT_EQ(icon->toolTip(), QStringLiteral("Korvel®  TV"));
  EXPECT_EQ(icon->contextMenu(), Hoofdscherm->PopupMenu1);
  EXPECT_FALSE(icon->icon().isNull());
  // A panel that comes up late can lead to this call after an icon already exists. Both the
  // pointer and the number of child icons are checked, since a second icon could exist even with
  // the pointer unchanged.
  Hoofdscherm->AddTrayIcon();  // a second call keeps the one icon
  EXPECT_EQ(Hoofdscherm->TrayIcon1, icon);
  EXPECT_EQ(Hoofdscherm->findChildren<QSystemTrayIcon*>().size(), 1);
}

// ---------------------------------------------------------------------------------------------
// The state table of the tray and the menus.

enum class Event {
  kHide,
  kTrayMonitor,
  kDetails,
  kDoubleClick,
  kSingleClick,
  kMonitorCloses,
  kTrayComes
};

// One row of the table: whether there is a tray icon, the states of both windows before, one
// event, and the states of both after. The name becomes the end of the test's name, so it must be
// unique and hold letters and digits only.
struct StateCase {
  const char* name;
  bool tray;
  Shown mainBefore, monitorBefore;
  Event event;
  Shown mainAfter, monitorAfter;
};

// GoogleTest finds this by argument type. Without it, a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class StateTableTest : public MainWindowTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateTableTest, EventLeavesWindowsAsTheTableSays) {
  const StateCase& c = GetParam();
  StartShown(c.tray);
  Bring(Hoofdscherm, c.mainBefore);
  Bring(TVMonitor, c.monitorBefore);
  // The starting states are asserted before the event. If the platform didn't bring a window into
  // the wanted state, the result after the event would say nothing about the program.
  ASSERT_EQ(StateOf(Hoofdscherm), c.mainBefore);
  ASSERT_EQ(StateOf(TVMonitor), c.monitorBefore);
  // A count taken here keeps the check at the end to boxes caused by the event itself, apart from
  // those that start-up or the preparation may have given.
  const std::size_t boxesBefore = boxes_.size();

  switch (c.event) {
    case Event::kHide:
      Hoofdscherm->Sluiten1->trigger();
      break;
    case Event::kTrayMonitor:
      Hoofdscherm->VMonitor2->trigger();
      break;
    case Event::kDetails:
      Hoofdscherm->Details1->trigger();
      break;
    case Event::kDoubleClick:
      // With an icon the signal is sent, which also tests the connection behind it. Without one
      // there is nothing to send it from, so the method is called directly.
      if (Hoofdscherm->TrayIcon1)
        Q_EMIT Hoofdscherm->TrayIcon1->activated(QSystemTrayIcon::DoubleClick);
      else
        Hoofdscherm->TrayIcon1DblClick();
      break;
    case Event::kSingleClick:
      // Emitting through a null icon would crash the whole run. The assertion leaves the test
      // first, should a row ask for a single click without a tray icon.
      ASSERT_NE(Hoofdscherm->TrayIcon1, nullptr);
      Q_EMIT Hoofdscherm->TrayIcon1->activated(QSystemTrayIcon::Trigger);
      break;
    case Event::kMonitorCloses:
      TVMonitor->Sluiten1Click();
      break;
    case Event::kTrayComes:
      Hoofdscherm->AddTrayIcon();  // as when the panel comes up after the program
      break;
  }
  QCoreApplication::processEvents();

  EXPECT_EQ(StateOf(Hoofdscherm), c.mainAfter)
      << "main window " << Name(StateOf(Hoofdscherm)) << ", expected " << Name(c.mainAfter);
  EXPECT_EQ(StateOf(TVMonitor), c.monitorAfter)
      << "monitor " << Name(StateOf(TVMonitor)) << ", expected " << Name(c.monitorAfter);
  // Nothing here is modal, and nothing ends the program or asks anything.
  EXPECT_FALSE(TVMonitor->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(boxes_.size(), boxesBefore);
}

// Short names keep each row of the table on a line or two.
constexpr Shown kNo = Shown::kNo;
constexpr Shown kMin = Shown::kMinimised;
constexpr Shown kYes = Shown::kYes;

// Each row reads: name, tray, main and monitor before, event, main and monitor after.
// HideWithoutTrayMinimises, for instance, starts with the main window shown and the monitor
// hidden, triggers the hiding entry without an icon, and expects the main window minimised and the
// monitor still hidden. The same event with an icon, in HideWithTray, expects it hidden.
INSTANTIATE_TEST_SUITE_P(
    Tray, StateTableTest,
    ::testing::Values(
        StateCase{"HideWithTray", true, kYes, kNo, Event::kHide, kNo, kNo},
        // Minimised only for want of a notification area: hidden as soon as there is one.
        StateCase{"TrayComesHidesMinimisedMain", false, kMin, kYes, Event::kTrayComes, kNo, kYes},
        StateCase{"TrayComesLeavesShownMain", false, kYes, kNo, Event::kTrayComes, kYes, kNo},
        StateCase{"HideWithTrayLeavesMonitor", true, kYes, kYes, Event::kHide, kNo, kYes},
        StateCase{"HideWithoutTrayMinimises", false, kYes, kNo, Event::kHide, kMin, kNo},
        StateCase{"HideWithoutTrayLeavesMonitor", false, kYes, kYes, Event::kHide, kMin, kYes},
        StateCase{"TrayMonitorMainShown", false, kYes, kNo, Event::kTrayMonitor, kYes, kYes},
        StateCase{"TrayMonitorMainHidden", true, kNo, kNo, Event::kTrayMonitor, kNo, kYes},
        StateCase{"TrayMonitorMainMinimised", false, kMin, kNo, Event::kTrayMonitor, kMin, kYes},
        StateCase{"TrayMonitorAlreadyShown", true, kNo, kYes, Event::kTrayMonitor, kNo, kYes},
        StateCase{"DetailsFromHidden", true, kNo, kNo, Event::kDetails, kYes, kNo},
        StateCase{"DetailsLeavesMonitor", true, kNo, kYes, Event::kDetails, kYes, kYes},
        StateCase{"DetailsFromMinimised", false, kMin, kNo, Event::kDetails, kYes, kNo},
        StateCase{"DetailsWhenShown", true, kYes, kNo, Event::kDetails, kYes, kNo},
        StateCase{"DoubleClickFromHidden", true, kNo, kYes, Event::kDoubleClick, kYes, kYes},
        StateCase{"DoubleClickFromMinimised", false, kMin, kNo, Event::kDoubleClick, kYes, kNo},
        StateCase{"SingleClickDoesNothing", true, kNo, kNo, Event::kSingleClick, kNo, kNo},
        StateCase{"MonitorClosesMainShown", true, kYes, kYes, Event::kMonitorCloses, kYes, kNo},
        StateCase{"MonitorClosesMainHidden", true, kNo, kYes, Event::kMonitorCloses, kNo, kNo},
        // Without a notification area nothing else leads back to the program.
        StateCase{"MonitorClosesWithoutTrayBringsMainBack", false, kMin, kYes,
                  Event::kMonitorCloses, kYes, kNo},
        StateCase{"MonitorClosesWithoutTrayMainHidden", false, kNo, kYes, Event::kMonitorCloses,
                  kYes, kNo}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs `during` once the monitor's own loop runs, and ends that loop after at most three seconds
// whatever happens. Returns whether the deadline had to end it.
bool RunModalShowing(const std::function<void()>& start, const std::function<void()>& during) {
  bool deadlinePassed = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] {
    deadlinePassed = true;
    // Rejecting the dialog ends its own loop, so start() can return and the test fails instead of
    // hanging. The pointer is checked because the timer looks at the global at the moment it
    // fires.
    if (TVMonitor) TVMonitor->reject();
  });
  deadline.start(3000);
  // This must be queued before start(), because start() blocks for as long as the modal loop runs
  // and nothing after it could act inside that loop. If start() runs no loop, the call stays
  // queued and comes at the next turn of another loop; whatever it refers to must live until then.
  QTimer::singleShot(0, TVMonitor, during);
  start();
  return deadlinePassed;
}

class MainMenuMonitorTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MainMenuMonitorTest, HidesTheMainWindowAndShowsTheMonitorModally) {
  const bool tray = GetParam();
  StartShown(tray);
  const Shown hidden = tray ? Shown::kNo : Shown::kMinimised;
  // The values start as the opposite of what is expected, so the test also fails if the probe
  // never runs.
  Shown mainDuring = Shown::kYes;
  bool monitorModal = false;
  const bool deadlinePassed = RunModalShowing(
      [] { Hoofdscherm->VMonitor1->trigger(); },
      [&] {
        mainDuring = StateOf(Hoofdscherm);
        monitorModal = TVMonitor->isVisible() && QApplication::activeModalWidget() == TVMonitor;
        TVMonitor->Sluiten1Click();  // the monitor closes itself
      });
  EXPECT_FALSE(deadlinePassed);
  EXPECT_EQ(mainDuring, hidden);
  EXPECT_TRUE(monitorModal);
  // The call returns once the monitor closes; the main window stays as it was left. Without a
  // notification area it comes back, but only once the monitor's showing has ended: while the
  // monitor is still its modal dialog, GNOME Shell leaves it minimised.
  EXPECT_EQ(StateOf(TVMonitor), Shown::kNo);
  EXPECT_EQ(StateOf(Hoofdscherm), hidden);
  // The state is read on both sides of this call. Straight after the trigger the main window must
  // still be hidden or minimised, and without a tray icon it returns in the events handled here.
  QCoreApplication::processEvents();
  EXPECT_EQ(StateOf(Hoofdscherm), tray ? hidden : Shown::kYes);

  // "Details" brings it back.
  Hoofdscherm->Details1->trigger();
  EXPECT_EQ(StateOf(Hoofdscherm), Shown::kYes);
  EXPECT_EQ(StateOf(TVMonitor), Shown::kNo);
}

TEST_P(MainMenuMonitorTest, MonitorAlreadyShownFromTheTrayIsOnlyBroughtForward) {
  const bool tray = GetParam();
  StartShown(tray);
  // Opened from the tray menu the monitor isn't modal. This is the starting point for the question
  // of what the main menu's entry does with it.
  Hoofdscherm->VMonitor2->trigger();
  ASSERT_TRUE(TVMonitor->isVisible());
  // A modal showing would run its own loop, and this probe inside it.
  bool inCall = false;
  bool loopRanInCall = false;
  const bool deadlinePassed = RunModalShowing(
      [&] {
        // The flag is true just while the click is being handled. A probe run by a nested loop
        // would find it true; a probe left in the queue runs in processEvents below and finds it
        // false, which is the wanted result.
        inCall = true;
        Hoofdscherm->VMonitor1Click();
        inCall = false;
      },
      [&] { loopRanInCall = inCall; });
  QCoreApplication::processEvents();
  EXPECT_FALSE(deadlinePassed);
  EXPECT_FALSE(loopRanInCall);
  // Although the monitor was already open, the main menu's entry still hides or minimises the main
  // window.
  EXPECT_EQ(StateOf(Hoofdscherm), tray ? Shown::kNo : Shown::kMinimised);
  EXPECT_EQ(StateOf(TVMonitor), Shown::kYes);
  EXPECT_FALSE(TVMonitor->isModal());
}

// Which windows the modal showing blocks: a window that gets QEvent::WindowBlocked takes no
// input until it is unblocked.
class BlockedWindows : public QObject {
 public:
  void Watch(QWidget* widget, const char* name) {
    // Asking for the window id makes Qt create the native window. Before that windowHandle() can
    // be null, and the two lines below would have nothing to use as a key or to filter.
    widget->winId();
    names_[widget->windowHandle()] = name;
    widget->windowHandle()->installEventFilter(this);
  }
  bool Blocked(const char* name) const { return blocked_.contains(QString::fromLatin1(name)); }

 protected:
  // Keeps the set of names that are blocked at this moment: blocking adds a name and unblocking
  // removes it. Blocked can thus be asked both during the modal showing and after it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QString name = QString::fromLatin1(names_.value(watched));
    if (event->type() == QEvent::WindowBlocked) blocked_.insert(name);
    if (event->type() == QEvent::WindowUnblocked) blocked_.remove(name);
    // False passes the event on, so watching doesn't change how the windows behave.
    return false;
  }

 private:
  QHash<QObject*, const char*> names_;
  QSet<QString> blocked_;
};

TEST_P(MainMenuMonitorTest, TrayStaysLiveWhileTheMonitorIsModal) {
  const bool tray = GetParam();
  StartShown(tray);
  // The notification-area icon is a window of its own, standing apart from the main window.
  QWidget trayIconWindow(nullptr, Qt::Window | Qt::FramelessWindowHint);
  trayIconWindow.resize(16, 16);
  trayIconWindow.show();
  BlockedWindows windows;
  // Watching starts before the monitor is shown, because the blocking event is sent once, when the
  // modal showing begins.
  windows.Watch(Hoofdscherm, "main");
  windows.Watch(&trayIconWindow, "tray");
  windows.Watch(Hoofdscherm->PopupMenu1, "menu");
  // Each value starts as the opposite of the expected one, so a probe that never runs can't pass
  // for a good result.
  bool mainBlocked = false, trayBlocked = true, menuBlocked = true;
  Shown mainAfterDetails = Shown::kNo;
  bool monitorAfterDetails = false;
  const bool deadlinePassed = RunModalShowing([] { Hoofdscherm->VMonitor1->trigger(); },
                                              [&] {
                                                mainBlocked = windows.Blocked("main");
                                                trayBlocked = windows.Blocked("tray");
                                                menuBlocked = windows.Blocked("menu");
                                                // "Details" shows the main window; the monitor
                                                // stays, modal towards it.
                                                Hoofdscherm->Details1->trigger();
                                                // The effects of "Details" are let through inside
                                                // the modal loop, so the states read next are those
                                                // a user would see while the monitor is still open.
                                                QCoreApplication::processEvents();
                                                mainAfterDetails = StateOf(Hoofdscherm);
                                                monitorAfterDetails =
                                                    TVMonitor->isVisible() &&
                                                    QApplication::activeModalWidget() == TVMonitor;
                                                // Ends the modal loop from within. Without it,
                                                // start() would return only when the deadline
                                                // rejected the monitor.
                                                TVMonitor->Sluiten1Click();
                                              });
  EXPECT_FALSE(deadlinePassed);
  EXPECT_TRUE(mainBlocked) << "the monitor is no longer modal towards the main window";
  EXPECT_FALSE(trayBlocked) << "the tray icon takes no clicks while the monitor is modal";
  EXPECT_FALSE(menuBlocked) << "the tray menu takes no clicks while the monitor is modal";
  EXPECT_EQ(mainAfterDetails, Shown::kYes);
  EXPECT_TRUE(monitorAfterDetails);
  // Closed, the monitor blocks nothing any more.
  EXPECT_FALSE(windows.Blocked("main"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(NotificationArea, MainMenuMonitorTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tray" : "NoTray"; });

// ---------------------------------------------------------------------------------------------
// The end of the program.

enum class Closer { kAfsluiten, kCloseButton };

// One way to end the program from one starting state. The closer says whether the tray menu's
// entry is used or the window is closed as by its close button.
struct QuitCase {
  const char* name;
  bool tray;
  Closer closer;
  Shown mainBefore, monitorBefore;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class QuitTest : public MainWindowTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, ClosingTheMainWindowEndsTheProgram) {
  const QuitCase& c = GetParam();
  StartShown(c.tray);
  Bring(Hoofdscherm, c.mainBefore);
  Bring(TVMonitor, c.monitorBefore);

  bool aboutToQuit = false;
  // The connection is kept because the application outlives this test. Left in place, it would
  // write to a local variable that is gone the next time the application quits.
  const QMetaObject::Connection seen =
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { aboutToQuit = true; });
  QTimer deadline;
  deadline.setSingleShot(true);
  // The code 2 sets a forced end apart from a normal one, which gives 0.
  QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  deadline.start(3000);
  // Queued, so that the program is asked to end from inside exec(). A request to quit made before
  // the loop runs would have no effect, and exec() would then go on until the deadline.
  QTimer::singleShot(0, Hoofdscherm, [&] {
    if (c.closer == Closer::kAfsluiten)
      Hoofdscherm->Afsluiten1->trigger();
    else
      Hoofdscherm->close();
  });
  const int status = QCoreApplication::exec();
  QObject::disconnect(seen);

  EXPECT_EQ(status, 0) << "the program went on after the main window closed";
  EXPECT_TRUE(aboutToQuit);
  // Both windows must be gone, also when the monitor was open. Qt's own quitting on the last
  // closed window is off in this fixture, so the end had to come from the program.
  EXPECT_FALSE(Hoofdscherm->isVisible());
  EXPECT_FALSE(TVMonitor->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, QuitTest,
    ::testing::Values(QuitCase{"Afsluiten", true, Closer::kAfsluiten, kYes, kNo},
                      QuitCase{"AfsluitenFromTheTrayWithMonitor", true, Closer::kAfsluiten, kNo,
                               kYes},
                      QuitCase{"AfsluitenWhileMinimised", false, Closer::kAfsluiten, kMin, kNo},
                      QuitCase{"CloseButton", false, Closer::kCloseButton, kYes, kNo},
                      QuitCase{"CloseButtonWithMonitor", true, Closer::kCloseButton, kYes, kYes}),
    [](const auto& info) { return std::string(info.param.name); });

// Shows the monitor from the main menu and, once it is modal, runs the end; whether the monitor was
// modal then and the program's event loop ended normally within three seconds.
bool EndsWhileTheMonitorIsModal(QWidget* Hoofdscherm, QWidget* TVMonitor, QAction* VMonitor1,
                                const std::function<void()>& end) {
  // Stays false unless the inner probe runs and finds the monitor modal, so an end that came
  // before the modal showing doesn't count as success.
  bool monitorWasModal = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  deadline.start(3000);
  // Two loops are nested here. The outer call runs in exec(), queues the probe and then triggers
  // the menu entry, which blocks in the monitor's own loop; the probe fires in that inner loop and
  // calls end(). Both loops have to unwind before exec() can return.
  QTimer::singleShot(0, Hoofdscherm, [&] {
    QTimer::singleShot(0, TVMonitor, [&] {
      monitorWasModal = QApplication::activeModalWidget() == TVMonitor;
      end();
    });
    VMonitor1->trigger();
  });
  const int status = QCoreApplication::exec();
  EXPECT_EQ(status, 0);
  return monitorWasModal && status == 0;
}

// A normal end by signal comes while the monitor may be shown modally from the main menu.
TEST_F(MainWindowTest, ClosingWhileTheMonitorIsModalEndsTheProgram) {
  StartShown(/*trayIcon=*/true);
  EXPECT_TRUE(EndsWhileTheMonitorIsModal(Hoofdscherm, TVMonitor, Hoofdscherm->VMonitor1,
                                         [this] { Hoofdscherm->close(); }));
  EXPECT_FALSE(TVMonitor->isVisible());
  Stop();
  // The files are complete only after Stop. Nothing was changed in this run, so ending in the
  // middle of a modal showing has to leave exactly the default file.
  EXPECT_EQ(ReadBytes(Path("KorvelTV.xml")), FirstRunSettings());
}

// "Afsluiten" from the tray while the monitor is modal ends the program, and a setting changed
// before is written.
TEST_F(MainWindowTest, AfsluitenWhileTheMonitorIsModalEndsTheProgramAndWritesTheSettings) {
  StartShown(/*trayIcon=*/true);
  Hoofdscherm->Internationaal->setChecked(true);
  EXPECT_TRUE(EndsWhileTheMonitorIsModal(Hoofdscherm, TVMonitor, Hoofdscherm->VMonitor1,
                                         [this] { Hoofdscherm->Afsluiten1->trigger(); }));
  EXPECT_FALSE(TVMonitor->isVisible());
  EXPECT_FALSE(Hoofdscherm->isVisible());
  Stop();
  // The expected values are the defaults 1 and 15 with AutoBrello off. Only Internationaal
  // differs, as it was ticked before the monitor opened.
  EXPECT_EQ(ReadBytes(Path("KorvelTV.xml")), SettingsFile("FALSE", "1", "15", "TRUE"));
}

// ---------------------------------------------------------------------------------------------
// Start-up timer.

TEST_F(MainWindowTest, StarterRunsOnlyWhileShownAndEverySecond) {
  Start();
  EXPECT_FALSE(Hoofdscherm->Starter.isActive());
  EXPECT_EQ(Hoofdscherm->Starter.interval(), 1000);
  Hoofdscherm->show();
  EXPECT_TRUE(Hoofdscherm->Starter.isActive());
  // Every time the window becomes visible.
  Hoofdscherm->Starter.stop();
  Hoofdscherm->hide();
  Hoofdscherm->show();
  EXPECT_TRUE(Hoofdscherm->Starter.isActive());
}

class AutoStartTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AutoStartTest, FirstTickHandsOverToTheMonitor) {
  const bool tray = GetParam();
  // The file must exist before Start, since the settings are read while the window is being built.
  folder_.write(QStringLiteral("KorvelTV.xml"), SettingsFile("TRUE", "1", "15"));
  StartShown(tray);
  ASSERT_TRUE(Hoofdscherm->AutoBrello->isChecked());
  // The tick is called directly instead of waited for. The hand-over stops the timer, puts the
  // main window away and shows the monitor without a modal loop, so the call returns and the
  // states can be read.
  Hoofdscherm->StarterTimer();
  EXPECT_FALSE(Hoofdscherm->Starter.isActive());
  EXPECT_EQ(StateOf(Hoofdscherm), tray ? Shown::kNo : Shown::kMinimised);
  EXPECT_EQ(StateOf(TVMonitor), Shown::kYes);
  EXPECT_FALSE(TVMonitor->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Shown again later: ticks never hand over again.
  TVMonitor->Sluiten1Click();
  Hoofdscherm->Details1->trigger();
  EXPECT_TRUE(Hoofdscherm->Starter.isActive());
  // Showing the window starts the timer again although AutoBrello is still on, so the rule that
  // the hand-over happens once per run can't rest on the timer being stopped. Two ticks are given
  // to cover more than the first one after a return.
  Hoofdscherm->StarterTimer();
  Hoofdscherm->StarterTimer();
  EXPECT_EQ(StateOf(Hoofdscherm), Shown::kYes);
  EXPECT_EQ(StateOf(TVMonitor), Shown::kNo);
}

INSTANTIATE_TEST_SUITE_P(NotificationArea, AutoStartTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tray" : "NoTray"; });

TEST_F(MainWindowTest, WithoutAutoBrelloTheFirstTickChangesNothing) {
  StartShown();
  // The first tick uses up the one chance for a hand-over even when the box is off. That is why
  // ticking the box and showing the window again below changes nothing in this run.
  Hoofdscherm->StarterTimer();
  EXPECT_FALSE(Hoofdscherm->Starter.isActive());
  EXPECT_EQ(StateOf(Hoofdscherm), Shown::kYes);
  EXPECT_EQ(StateOf(TVMonitor), Shown::kNo);

  // Turned on now, it waits for the next start of the program.
  Hoofdscherm->AutoBrello->setChecked(true);
  Hoofdscherm->hide();
  Hoofdscherm->show();
  Hoofdscherm->StarterTimer();
  EXPECT_EQ(StateOf(Hoofdscherm), Shown::kYes);
  EXPECT_EQ(StateOf(TVMonitor), Shown::kNo);
}

// ---------------------------------------------------------------------------------------------
// Folders.

struct FolderCase {
  // The folders present before the start, with parents before children. A marker file in each one
  // later shows whether it was kept or made anew.
  const char* name;
  std::vector<const char*> present;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class FolderTest : public MainWindowTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderTest, MissingFoldersAreMadeAndPresentOnesKept) {
  // The temporary program folder may already hold this folder, so it is cleared to let each case
  // begin with exactly the folders it lists.
  QDir(Path("KorvelTV")).removeRecursively();
  for (const char* name : GetParam().present) {
    ASSERT_TRUE(QDir().mkpath(Path(name)));
    folder_.write(QString::fromUtf8(name) + QStringLiteral("/keep.txt"), "kept");
  }
  Start();
  for (const char* name : {"KorvelTV", "KorvelTV/LOGS", "KorvelTV/XML"})
    EXPECT_TRUE(QFileInfo(Path(name)).isDir()) << name;
  for (const char* name : GetParam().present)
    EXPECT_EQ(ReadBytes(Path(name) + QStringLiteral("/keep.txt")), "kept") << name;
  // Nothing else is written into them.
  for (const char* name : {"KorvelTV/LOGS", "KorvelTV/XML"}) {
    const QStringList entries =
        QDir(Path(name)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    EXPECT_TRUE(entries.isEmpty() || entries == QStringList{QStringLiteral("keep.txt")}) << name;
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, FolderTest,
    ::testing::Values(FolderCase{"None", {}}, FolderCase{"ParentOnly", {"KorvelTV"}},
                      FolderCase{"FeedFolder", {"KorvelTV", "KorvelTV/XML"}},
                      FolderCase{"All", {"KorvelTV", "KorvelTV/LOGS", "KorvelTV/XML"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, FileNamedKorvelTVMakesEveryFolderFailSilently) {
  QDir(Path("KorvelTV")).removeRecursively();
  // A plain file with the folder's name makes it impossible to create the folder or anything below
  // it. The start must leave the file's contents as they are and give no message.
  folder_.write(QStringLiteral("KorvelTV"), "no folder");
  Start();
  EXPECT_TRUE(QFileInfo(Path("KorvelTV")).isFile());
  EXPECT_EQ(ReadBytes(Path("KorvelTV")), "no folder");
  EXPECT_FALSE(QFileInfo::exists(Path("KorvelTV/LOGS")));
  EXPECT_FALSE(QFileInfo::exists(Path("KorvelTV/XML")));
  // The program starts as usual.
  EXPECT_EQ(Hoofdscherm->windowTitle(), QStringLiteral("Korvel® Brello - v") + BuildVersion());
  Hoofdscherm->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes_.empty());
}

// ---------------------------------------------------------------------------------------------
// Settings restored at creation.

struct RestoreCase {
  // Positions are kept as text, as they stand in the file, so that values outside the slider's
  // range can be tried as well.
  const char* brelloUpdate;
  const char* brelloPubUpdate;
  int expectedUpdate, expectedPubUpdate;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
  *os << c.brelloUpdate << "/" << c.brelloPubUpdate;
}

class RestoreTest : public MainWindowTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, StoredValuesHoldBeforeTheWindowIsShown) {
  const RestoreCase& c = GetParam();
  folder_.write(QStringLiteral("KorvelTV.xml"),
                SettingsFile("TRUE", c.brelloUpdate, c.brelloPubUpdate, "TRUE"));
  Start();
  // Checked without showing the window, so the values must have been restored during creation. The
  // file sets two boxes to TRUE and two to FALSE, which would reveal values that are all read
  // alike.
  EXPECT_TRUE(Hoofdscherm->JvFormStorage1->Restored());
  EXPECT_TRUE(Hoofdscherm->AutoBrello->isChecked());
  EXPECT_FALSE(Hoofdscherm->EnkelReklame->isChecked());
  EXPECT_FALSE(Hoofdscherm->NooitReklame->isChecked());
  EXPECT_TRUE(Hoofdscherm->Internationaal->isChecked());
  EXPECT_EQ(Hoofdscherm->BrelloUpdate->value(), c.expectedUpdate);
  EXPECT_EQ(Hoofdscherm->BrelloPubUpdate->value(), c.expectedPubUpdate);
}

// The cases show values held to 1 to 10 for the first slider and 15 to 60 for the second. In
// "7"/"100" the 7 stays and 100 becomes 60; in "0"/"14" both rise to the lower ends, 1 and 15.
// "10"/"60" keeps the upper ends as they are.
INSTANTIATE_TEST_SUITE_P(Positions, RestoreTest,
                         ::testing::Values(RestoreCase{"7", "100", 7, 60},
                                           RestoreCase{"10", "60", 10, 60},
                                           RestoreCase{"0", "14", 1, 15},
                                           RestoreCase{"-5", "37", 1, 37},
                                           RestoreCase{"11", "15", 10, 15}));

TEST_F(MainWindowTest, MalformedSettingsFileIsSetAsideAndDefaultsHold) {
  // Cut off in the middle of a closing tag, after a value of TRUE. The box must stay unticked, so
  // a value read before the error isn't kept.
  const QByteArray broken =
      "<?xml version=\"1.0\"?>\r\n<Configuration><Hoofdscherm>\r\n"
      "<AutoBrello_Checked>TRUE</Auto";
  folder_.write(QStringLiteral("KorvelTV.xml"), broken);
  Start();
  EXPECT_FALSE(Hoofdscherm->AutoBrello->isChecked());
  EXPECT_EQ(Hoofdscherm->BrelloUpdate->value(), 1);
  EXPECT_EQ(Hoofdscherm->BrelloPubUpdate->value(), 15);
  // The broken file is kept under another name with its exact bytes, so the user's data survives
  // the writing of a new file at the end.
  EXPECT_EQ(ReadBytes(Path("KorvelTV.xml.bak")), broken);
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes_.empty());  // a settings file never produces a message

  Stop();
  EXPECT_EQ(ReadBytes(Path("KorvelTV.xml")), FirstRunSettings());
  EXPECT_EQ(ReadBytes(Path("KorvelTV.xml.bak")), broken);
}

// ---------------------------------------------------------------------------------------------
// Settings written at the end.

TEST_F(MainWindowTest, FirstRunWithoutChangesWritesTheDefaultSettingsFile) {
  // Guards the comparison below: if the reference couldn't be read it would be empty, and a
  // settings file that was never written would then compare as equal.
  ASSERT_FALSE(FirstRunSettings().isEmpty());
  StartShown();
  Stop();
  EXPECT_EQ(ReadBytes(Path("KorvelTV.xml")), FirstRunSettings());
  EXPECT_TRUE(QFileInfo::exists(Path("KorvelTVTitels.xml")));
}

TEST_F(MainWindowTest, SavedThenDestroyedWritesTheSameFile) {
  StartShown();
  // Saving early and again at the end must give one file with the same bytes, without repeated
  // elements.
  Hoofdscherm->JvFormStorage1->SaveSettings();
  Stop();
  EXPECT_EQ(ReadBytes(Path("KorvelTV.xml")), FirstRunSettings());
}

TEST_F(MainWindowTest, ChangedSettingsAreWrittenAndComeBackAtTheNextStart) {
  StartShown();
  Hoofdscherm->AutoBrello->setChecked(true);
  Hoofdscherm->Internationaal->setChecked(true);
  Hoofdscherm->BrelloUpdate->setValue(9);
  Hoofdscherm->BrelloPubUpdate->setValue(42);
  // Ending the first program before the second Start is what passes the values on: they travel
  // through the file and not through memory.
  Stop();
  EXPECT_EQ(ReadBytes(Path("KorvelTV.xml")), SettingsFile("TRUE", "9", "42", "TRUE"));

  Start();
  EXPECT_TRUE(Hoofdscherm->AutoBrello->isChecked());
  EXPECT_TRUE(Hoofdscherm->Internationaal->isChecked());
  EXPECT_FALSE(Hoofdscherm->EnkelReklame->isChecked());
  EXPECT_EQ(Hoofdscherm->BrelloUpdate->value(), 9);
  EXPECT_EQ(Hoofdscherm->BrelloPubUpdate->value(), 42);
}

TEST_F(MainWindowTest, AfsluitenThenEndWritesTheSettingsAsTheyWereAtTheEnd) {
  StartShown();
  Hoofdscherm->BrelloPubUpdate->setValue(20);
  // Queued before exec(), so the entry is triggered once the loop is running. The file is checked
  // after Stop, when the value 20 set above has been written.
  QTimer::singleShot(0, Hoofdscherm, [] { Hoofdscherm->Afsluiten1->trigger(); });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  deadline.start(3000);
  ASSERT_EQ(QCoreApplication::exec(), 0);
  Stop();
  EXPECT_EQ(ReadBytes(Path("KorvelTV.xml")), SettingsFile("FALSE", "1", "20"));
}

// ---------------------------------------------------------------------------------------------
// Tag reader.

struct TagCase {
  // The lines of a text, the tag to look for, and the text expected between its tags. A tag that
  // is missing or incomplete is expected to give an empty text.
  std::vector<const char*> lines;
  const char* tag;
  const char* expected;
};

void PrintTo(const TagCase& c, std::ostream* os) {
  // A bar after each line shows where the lines were split, which matters because the split itself
  // becomes part of the result.
  for (const char* line : c.lines) *os << line << "|";
  *os << " tag " << c.tag;
}

class ReadXMLTagTest : public MainWindowTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(ReadXMLTagTest, TakesTheTextBetweenTheFirstTagsOfTheJoinedLines) {
  Start();
  QStringList lines;
  for (const char* line : GetParam().lines) lines << QString::fromUtf8(line);
  // The list is copied so that the test can also show that reading a tag leaves the caller's lines
  // as they were.
  const QStringList before = lines;
  EXPECT_EQ(Hoofdscherm->ReadXMLTag(lines, QString::fromUtf8(GetParam().tag)),
            QString::fromUtf8(GetParam().expected));
  EXPECT_EQ(lines, before);
}

// Lines are joined with CRLF before the search, so "<a>" and "</a>" on two lines give just "\r\n".
// With two pairs the first wins, giving "x" and not "y". A closing tag standing before the opening
// one, as in "</a><a>x", doesn't count, and accented letters come through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadXMLTagTest,
    ::testing::Values(
        TagCase{{"<Ritnummer>12</Ritnummer>"}, "Ritnummer", "12"},
        TagCase{{"<Opmerking>regel 1", "regel 2</Opmerking>"}, "Opmerking", "regel 1\r\nregel 2"},
        TagCase{{"<a>", "</a>"}, "a", "\r\n"}, TagCase{{"<a>x</a><a>y</a>"}, "a", "x"},
        TagCase{{"<Wagen>0</Wagen>"}, "Wagen", "0"}, TagCase{{"</a><a>x"}, "a", ""},
        TagCase{{"<a>x"}, "a", ""}, TagCase{{"<a></a>"}, "a", ""}, TagCase{{"<b>x</b>"}, "a", ""},
        TagCase{{}, "a", ""},
        TagCase{{"<Reiziger>Café Ü</Reiziger>", "<Datum>1</Datum>"}, "Reiziger", "Café Ü"}));

}  // namespace

// Kept on purpose: a layout changed while the monitor is shown again after a close reaches the
// file at the end of the program, as the end closes the monitor like any close.
TEST_F(MainWindowTest, LayoutChangedDuringALaterShowingIsSavedAtTheEnd) {
  StartShown();
  TVMonitor->show();
  QCoreApplication::processEvents();
  // The first close comes before the layout is changed, so a save made at that point can't contain
  // the new width. The width can reach the file only through a later save.
  TVMonitor->close();
  TVMonitor->show();
  QCoreApplication::processEvents();
  GridLayout layout = TVMonitor->CurrentLayout();
  layout.Columns[1].Width = 77;
  TVMonitor->ApplyLayout(layout);
  // Confirms that the grid took the new width. Without this, a width missing from the file could
  // mean either that it was never applied or that it was never saved.
  ASSERT_EQ(TVMonitor->CurrentLayout().Columns[1].Width, 77);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  deadline.start(3000);
  // The main window is closed from inside the loop while the monitor is open, so the monitor's
  // closing is left to the program's own end.
  QTimer::singleShot(0, Hoofdscherm, [] { Hoofdscherm->close(); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  Stop();
  const QByteArray file = ReadBytes(Path("KorvelTVTitels.xml"));
  // The file is searched for two elements instead of compared as a whole, so the other columns and
  // their widths play no part in this test.
  EXPECT_TRUE(file.contains("<FieldName>Tijdstip</FieldName>")) << file.toStdString();
  EXPECT_TRUE(file.contains("<Width>77</Width>")) << file.toStdString();
}
