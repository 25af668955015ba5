#include "shell/THoofdscherm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>
#include <QWindow>

#include "common/ProgramFolder.h"
#include "feed/FeedReader.h"
#include "monitor/TTVMonitor.h"
#include "shell/BringToFront.h"
#include "shell/SettingsFiles.h"
#include "shell/TSettingsStorage.h"
#include "ui/Artwork.h"
#include "ui/MessageDialog.h"

THoofdscherm* Hoofdscherm = nullptr;

namespace {
constexpr int kClientWidth = 570;
constexpr int kClientHeight = 374;
constexpr int kPictureWidth = 264;
constexpr int kNoTrayNoticeMs = 60 * 1000;
}  // namespace

THoofdscherm::THoofdscherm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Hoofdscherm"));
  setWindowIcon(ProgramIcon());
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(11);
  setFont(font);

  RzPageControl1 = new QWidget(this);
  RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
  setCentralWidget(RzPageControl1);
  auto* layout = new QVBoxLayout(RzPageControl1);
  layout->setContentsMargins(0, 0, 0, 0);
  TabSheet1 = new QWidget(RzPageControl1);
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  TabSheet1->setWindowTitle(QStringLiteral("Instellingen"));
  TabSheet1->setAutoFillBackground(true);
  QPalette white = TabSheet1->palette();
  white.setColor(QPalette::Window, Qt::white);
  TabSheet1->setPalette(white);
  layout->addWidget(TabSheet1);

  CreateSettingsControls(TabSheet1);

  SpeedButton4 = new QPushButton(QStringLiteral("UPDATE CONTROLE"), TabSheet1);
  SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
  SpeedButton4->setGeometry(16, 248, 209, 33);
  // A speed button never takes the focus: the Tab key goes round the six settings alone.
  SpeedButton4->setFocusPolicy(Qt::NoFocus);
  connect(SpeedButton4, &QPushButton::clicked, this, &THoofdscherm::SpeedButton4Click);

  Image2 = new QLabel(TabSheet1);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setScaledContents(true);  // stretched, proportions not kept
  Image2->setGeometry(kClientWidth - kPictureWidth, 0, kPictureWidth, kClientHeight);
  Image2->setPixmap(DecorativePicture(Image2->size()));
  Image2->lower();  // the controls' right ends reach over the picture's edge

  CreateMenus();

  Starter.setInterval(1000);
  connect(&Starter, &QTimer::timeout, this, &THoofdscherm::StarterTimer);

  // The main window's layout gives the menu bar the height it needs at the window's width, which
  // with some fonts (Windows') is a pixel more than its size hint.
  setFixedSize(kClientWidth, kClientHeight + menuBar()->heightForWidth(kClientWidth));
  CentreInWorkArea();

  // The settings file is read once the window is built, before its creation handler.
  CreateStorage();
  FormCreate();
}

THoofdscherm::~THoofdscherm() {
  delete PopupMenu1;
  PopupMenu1 = nullptr;
  if (JvFormStorage1) JvFormStorage1->WindowDestroyed();
  JvFormStorage1.reset();  // writes the settings file
  if (Hoofdscherm == this) Hoofdscherm = nullptr;
}

void THoofdscherm::CreateStorage() {
  JvFormStorage1 = std::make_unique<TSettingsStorage>(
      HoofdschermSettingsFile(), objectName(),
      QStringList{QStringLiteral("AutoBrello.Checked"), QStringLiteral("EnkelReklame.Checked"),
                  QStringLiteral("NooitReklame.Checked"), QStringLiteral("Internationaal.Checked"),
                  QStringLiteral("BrelloUpdate.Position"),
                  QStringLiteral("BrelloPubUpdate.Position")});
  FormStorage& form = JvFormStorage1->Form();
  for (QCheckBox* box : {AutoBrello, EnkelReklame, NooitReklame, Internationaal}) {
    form.AddProperty(box->objectName(), QStringLiteral("Checked"),
                     std::make_unique<BooleanProperty>([box] { return box->isChecked(); },
                                                       [box](bool on) { box->setChecked(on); }));
  }
  for (QSlider* bar : {BrelloUpdate, BrelloPubUpdate}) {
    form.AddProperty(bar->objectName(), QStringLiteral("Position"),
                     std::make_unique<TrackBarPositionProperty>(
                         [bar] { return bar->value(); }, [bar](int value) { bar->setValue(value); },
                         bar->minimum(), bar->maximum()));
  }
  JvFormStorage1->Loaded();
}

void THoofdscherm::CreateMenus() {
  Bestand1 = menuBar()->addMenu(QStringLiteral("Bestand"));
  Sluiten1 = Bestand1->addAction(QIcon(StopPicture()), QStringLiteral("Toepassing verbergen"));
  connect(Sluiten1, &QAction::triggered, this, &THoofdscherm::Sluiten1Click);
  // A menu bar shows an item's picture instead of its text, so this top-level item goes without.
  VMonitor1 = menuBar()->addAction(QStringLiteral("TV Monitor"));
  connect(VMonitor1, &QAction::triggered, this, &THoofdscherm::VMonitor1Click);

  // The tray menu stands apart from the main window: while the monitor is modal towards the main
  // window, a menu owned by it would be blocked with it, and "Details" and "Afsluiten" out of
  // reach.
  PopupMenu1 = new QMenu;
  VMonitor2 = PopupMenu1->addAction(QIcon(ScreenPicture()), QStringLiteral("TV Monitor"));
  connect(VMonitor2, &QAction::triggered, this, &THoofdscherm::VMonitor2Click);
  PopupMenu1->addSeparator();
  Details1 = PopupMenu1->addAction(QIcon(InfoScreenPicture()), QStringLiteral("Details"));
  connect(Details1, &QAction::triggered, this, &THoofdscherm::Details1Click);
  PopupMenu1->addSeparator();
  Afsluiten1 = PopupMenu1->addAction(QIcon(StopPicture()), QStringLiteral("Afsluiten"));
  connect(Afsluiten1, &QAction::triggered, this, &THoofdscherm::Afsluiten1Click);
}

void THoofdscherm::CreateTrayIcon() {
  if (trayWatch_.Present()) {
    AddTrayIcon();
    return;
  }
  // At log-in the panel may come up only after the program: its notification area gets the icon
  // then. Only when none has come within a minute is it said that there is none.
  connect(&trayWatch_, &NotificationAreaWatch::appeared, this, &THoofdscherm::AddTrayIcon);
  trayWatch_.Start();
  noTrayNotice_.setSingleShot(true);
  noTrayNotice_.setInterval(kNoTrayNoticeMs);
  connect(&noTrayNotice_, &QTimer::timeout, this, &THoofdscherm::NoTrayNoticeTimer);
  noTrayNotice_.start();
}

void THoofdscherm::NoTrayNoticeTimer() {
  if (HasNotificationArea()) return;
  // A box must never lie behind the wall display and block its menu: it waits for it to close.
  if (TVMonitor && TVMonitor->isVisible()) {
    noTrayNoticeDue_ = true;
    return;
  }
  SayNoNotificationArea();
}

void THoofdscherm::SayNoNotificationArea() {
  noTrayNoticeDue_ = false;
  // Above the settings window when that is shown; a minimised window would hide its box with it.
  QWidget* owner = isVisible() && !isMinimized() ? this : nullptr;
  MessageDlg(QStringLiteral("Er is geen systeemvak beschikbaar. Korvel TV blijft bereikbaar via "
                            "dit venster en via \"Korvel TV\" in het toepassingenmenu."),
             TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, owner);
}

void THoofdscherm::AddTrayIcon() {
  if (TrayIcon1) return;
  noTrayNotice_.stop();
  noTrayNoticeDue_ = false;
  TrayIcon1 = new QSystemTrayIcon(ProgramIcon(), this);
  TrayIcon1->setToolTip(QStringLiteral("Korvel®  TV"));
  TrayIcon1->setContextMenu(PopupMenu1);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) TrayIcon1DblClick();
          });
  TrayIcon1->show();
  // Minimised only because there was nothing else to come back from: now hidden, as it is when
  // the notification area was there first, with no task-bar button.
  if (isVisible() && isMinimized()) hide();
}

void THoofdscherm::CreateFolders() {
  const QString folder = ProgramFolder();
  for (const char* name : {"KorvelTV", "KorvelTV/LOGS", "KorvelTV/XML"}) {
    const QString path = folder + QLatin1String(name);
    // One level at a time, failures passed over: a file named KorvelTV makes all three fail.
    if (!QFileInfo(path).isDir()) QDir().mkdir(path);
  }
}

void THoofdscherm::FormCreate() {
  FirstStart = true;
  CreateFolders();
  emiVerInfo1.FileName = QCoreApplication::applicationFilePath();
  emiVerInfo1.ReadVersionInfo();
  programVersion_ = emiVerInfo1.Value(QStringLiteral("InternalFileVersion"));
  setWindowTitle(QStringLiteral("Korvel® Brello - v") + programVersion_);
  ApplyMainWindowUpdateSettings(VexaAppUpdate1);
  VexaAppUpdate1.Version = programVersion_;
  JvFormStorage1->RestoreSettings();
}

QString THoofdscherm::ReadXMLTag(const QStringList& lines, const QString& tag) const {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return ::ReadXMLTag(text, tag).toString();
}

void THoofdscherm::CentreInWorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The whole window, caption bar and borders included, stands in the middle.
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void THoofdscherm::showEvent(QShowEvent* event) {
  // Only now does the window know its frame; later showings keep the place it was left at.
  if (!event->spontaneous() && !placed_) {
    placed_ = true;
    CentreInWorkArea();
    // A window manager draws its frame round the window only once it maps it, so the frame is not
    // counted yet: the window is centred again as soon as it is known (the move that framing
    // brings about), before the first frame reaches the screen as far as the manager allows.
    awaitingFrame_ = true;
  }
  JvFormStorage1->WindowShown();
  QMainWindow::showEvent(event);
  FormShow();
}

void THoofdscherm::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (awaitingFrame_ && frameGeometry().size() != size()) {
    awaitingFrame_ = false;
    CentreInWorkArea();
  }
}

void THoofdscherm::hideEvent(QHideEvent* event) {
  // A later showing keeps the place the window was left at.
  if (!event->spontaneous()) awaitingFrame_ = false;
  QMainWindow::hideEvent(event);
}

void THoofdscherm::FormShow() {
  MonitorMade();
  Starter.start();
}

void THoofdscherm::MonitorMade() {
  if (TVMonitor && watchedMonitor_ != TVMonitor) {
    watchedMonitor_ = TVMonitor;
    connect(TVMonitor, &QDialog::finished, this, &THoofdscherm::TVMonitorClosed);
  }
}

void THoofdscherm::TVMonitorClosed() {
  if (HasNotificationArea()) return;
  // Nothing else leads back to the program on a desktop without a notification area: the settings
  // window takes the screen the monitor leaves, in front and with the keyboard. Once the monitor's
  // showing has ended, not while it still ends: as long as the monitor is this window's modal
  // dialog, GNOME Shell leaves this window minimised and gives the keyboard to nobody.
  QTimer::singleShot(0, this, [this] {
    if (TVMonitor && TVMonitor->isVisible()) return;
    Details1Click();
    // Once the window is up, so that the box comes above it.
    if (noTrayNoticeDue_ && !HasNotificationArea()) SayNoNotificationArea();
  });
}

void THoofdscherm::StarterTimer() {
  if (FirstStart) {
    Starter.stop();
    if (AutoBrello->isChecked()) {
      HideMainWindow();
      TVMonitor->show();
      KeepWaitingBoxInFront();
    }
  }
  FirstStart = false;
}

void THoofdscherm::closeEvent(QCloseEvent* event) {
  event->accept();
  JvFormStorage1->CloseGranted();
  // The main window is the application: closing it ends the program, whatever else is shown.
  QCoreApplication::quit();
}

void THoofdscherm::Sluiten1Click() { HideMainWindow(); }

void THoofdscherm::HideMainWindow() {
  // Without a notification area a hidden window could not be reached again.
  if (HasNotificationArea())
    hide();
  else
    showMinimized();
}

void THoofdscherm::VMonitor1Click() {
  HideMainWindow();
  if (TVMonitor->isVisible()) {
    // Already shown from the tray: it cannot become modal, so bring it to the front.
    TVMonitor->raise();
    TVMonitor->activateWindow();
    return;
  }
  // Modal towards the main window alone, not the whole application: the tray icon and its menu
  // stay live, so "Details" and "Afsluiten" can be reached while the monitor is shown. A quit
  // ends this showing's loop along with the program's.
  TVMonitor->setWindowModality(Qt::WindowModal);
  winId();
  TVMonitor->winId();
  TVMonitor->windowHandle()->setTransientParent(windowHandle());
  const QPointer<TTVMonitor> monitor = TVMonitor;
  monitor->exec();
  if (monitor && monitor->windowHandle()) monitor->windowHandle()->setTransientParent(nullptr);
}

void THoofdscherm::VMonitor2Click() {
  TVMonitor->show();
  TVMonitor->raise();
  TVMonitor->activateWindow();
  KeepWaitingBoxInFront();
}

void THoofdscherm::Details1Click() {
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
}

void THoofdscherm::Afsluiten1Click() { close(); }

void THoofdscherm::TrayIcon1DblClick() { Details1Click(); }

void THoofdscherm::SpeedButton4Click() { VexaAppUpdate1.CheckForUpdate(false); }
