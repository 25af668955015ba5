#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

#include "common/VersionInfo.h"
#include "platform/ui/NotificationAreaWatch.h"
#include "update/TVexaAppUpdate.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QWidget;
class TSettingsStorage;

// The main window: a small settings window that lives in the notification area. It is the
// application's main window: closing it ends the program, hiding it does not.
class THoofdscherm : public QMainWindow {
  Q_OBJECT
 public:
  explicit THoofdscherm(QWidget* parent = nullptr);
  ~THoofdscherm() override;

  // The tag reader the feed reading uses: the text between the first <tag> and </tag> of the
  // lines' text.
  QString ReadXMLTag(const QStringList& lines, const QString& tag) const;

  QString ProgramVersion() const { return programVersion_; }
  bool HasNotificationArea() const { return TrayIcon1 != nullptr; }
  // Puts the icon with its menu into the notification area now when the desktop has one, or as
  // soon as one comes up; says so a minute on when none has. Start-up calls it once the window is
  // on the screen.
  void CreateTrayIcon();
  // Puts the icon with its menu into the notification area; a second call changes nothing.
  void AddTrayIcon();
  // The monitor window has been made (after this window, before its first showing): its closing
  // is followed from now on.
  void MonitorMade();

  // Handlers.
  void FormCreate();
  void FormShow();
  void StarterTimer();
  void Sluiten1Click();
  void VMonitor1Click();
  void VMonitor2Click();
  void Details1Click();
  void Afsluiten1Click();
  void TrayIcon1DblClick();
  void SpeedButton4Click();
  // A minute after start: says that there is no notification area, if there still is none.
  void NoTrayNoticeTimer();
  // The monitor has closed (by its own commands or the program).
  void TVMonitorClosed();

  // Members, in the order the window declares them.
  QWidget* RzPageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  std::unique_ptr<TSettingsStorage> JvFormStorage1;
  QMenu* Bestand1 = nullptr;
  QAction* Sluiten1 = nullptr;
  TVersionInfo emiVerInfo1;
  QLabel* Image2 = nullptr;
  QSystemTrayIcon* TrayIcon1 = nullptr;
  QPushButton* SpeedButton4 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Details1 = nullptr;
  QAction* Afsluiten1 = nullptr;
  QAction* VMonitor1 = nullptr;
  QAction* VMonitor2 = nullptr;
  QCheckBox* AutoBrello = nullptr;
  QTimer Starter;
  QCheckBox* EnkelReklame = nullptr;
  QCheckBox* NooitReklame = nullptr;
  QCheckBox* Internationaal = nullptr;
  QSlider* BrelloUpdate = nullptr;
  QLabel* Label1 = nullptr;
  QSlider* BrelloPubUpdate = nullptr;
  QLabel* Label2 = nullptr;
  TVexaAppUpdate VexaAppUpdate1;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateSettingsControls(QWidget* page);
  void CreateStorage();
  void CreateMenus();
  void CreateFolders();
  // Hides the window, or minimises it when there is no notification area to come back from.
  void HideMainWindow();
  void CentreInWorkArea();
  void SayNoNotificationArea();

  bool FirstStart = true;
  bool placed_ = false;         // centred at its first showing
  bool awaitingFrame_ = false;  // to be centred again once the window manager's frame is known
  QString programVersion_;
  NotificationAreaWatch trayWatch_;
  QTimer noTrayNotice_;
  bool noTrayNoticeDue_ = false;      // waits for the monitor to close
  QPointer<QObject> watchedMonitor_;  // the monitor whose closing is followed
};

extern THoofdscherm* Hoofdscherm;
