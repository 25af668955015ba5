#pragma once

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include "feed/Brello.h"
#include "feed/BrelloModel.h"
#include "monitor/DisplayKeptOn.h"
#include "monitor/GridColumnsModel.h"
#include "monitor/MonitorScale.h"
#include "monitor/RtfPageView.h"
#include "monitor/TDateLabel.h"
#include "monitor/TNoScrollDBGrid.h"
#include "monitor/core/DisplayCycle.h"
#include "monitor/core/GridLayout.h"

class QStyleOptionViewItem;

// The full-screen wall display: the ride list or an advertisement page above, a bottom bar with
// the clock and the product label below. Created once, hidden; closing it only hides it (or ends
// its modal showing) while the display cycle goes on behind it.
class TTVMonitor : public QDialog, public CycleViews {
  Q_OBJECT
 public:
  explicit TTVMonitor(CycleSettings& settings, QWidget* parent = nullptr);
  ~TTVMonitor() override;

  // Members in the order of the window's description. `Timer1` and `Inter` are Cycle.Timer1 and
  // Cycle.Inter; the cycle's state lives in the cycle too.
  ::Brello Brello;
  BrelloModel DBrello;
  GridColumnsModel GridColumns;  // the grid's columns over DBrello
  TNoScrollDBGrid DBGrid1;
  DisplayCycle Cycle;
  QWidget Panel1;
  TDateLabel DateLabel1;
  QLabel Label1;
  RtfPageView BrelloPub;
  QMenu PopupMenu1;
  QAction Sluiten1;
  // No screen saver and no resting mouse cursor while the window is shown.
  DisplayKeptOn KeptOn{*this};

  // Handlers.
  void FormCreate() { Cycle.FormCreate(); }
  void Timer1Timer() { Cycle.Timer1Timer(); }
  void InterTimer() { Cycle.InterTimer(); }
  // Draws one data cell: DataCol is the column's display position, Cell the model cell (its row
  // is the ride, counted from 0).
  void DBGrid1DrawColumnCell(QPainter& painter, const QRect& rect, int DataCol,
                             const QModelIndex& Cell, QStyle::State State);
  void FormDblClick();
  void Panel1DblClick();
  void Sluiten1Click();

  // The grid's columns in their current display order, with their current widths and headings.
  GridLayout CurrentLayout() const;
  // Replaces the grid's columns, heading font and background colour.
  void ApplyLayout(const GridLayout& layout);
  // Draws fonts, rows, bar and pages at the given scale; the layout keeps its full-HD widths. The
  // window takes its screen's scale when made and at every showing.
  void SetScale(const MonitorScale& scale);
  const MonitorScale& Scale() const { return scale_; }
  // The layout of a first start, with the widths the remark and ride-number fields ask for.
  static GridLayout FirstStartLayout();

  // CycleViews.
  void ShowGrid() override;
  void HideGrid() override;
  void RedrawGrid() override;
  void ShowPage(const QString& path) override;
  void HidePage() override;
  void SetColumnTitle(int position, const QString& caption) override;
  bool ProcessPendingEvents() override;
  void RidesRead() override;

  // The text a cell draws in the grid's standard way: background filled, text 2 pixels (at full
  // HD) in from the left and top edges, aligned as its column says.
  void DefaultDrawColumnCell(QPainter& painter, const QRect& rect, const TColumn& column,
                             const QString& text, const QColor& background,
                             const QColor& textColor) const;

 Q_SIGNALS:
  // The window is shown for the first time: the stored layout may replace the first-start one.
  void shownFirstTime();
  // A close of the window was granted: the layout may be saved.
  void closeGranted();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect ViewArea() const;
  void PlaceViews();
  void PlaceBarContents();
  void FitRowHeights();
  void DrawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index);
  void PopupAt(QWidget& widget, const QPoint& pos);
  // Draws the whole area above the bar anew, so that the display gets every pixel of it.
  void RedrawViewArea();
  // Lets the heading timer's tick ride on the clock's wake-up (see the .cpp).
  void ShareClockWakeUp();
  // Covers the work area again when it changes.
  void FollowWorkArea(const QRect& area);

  bool shownBefore_ = false;
  void (TTVMonitor::*pendingClose_)() =
      nullptr;  // the double-click handler waiting for the release
  MonitorScale scale_;
  GridLayout appliedLayout_;      // heading font and colour of the layout last applied
  QElapsedTimer sinceEventPass_;  // a ride pass's last event pass (see ProcessPendingEvents)
};

// The one monitor window of the program.
extern TTVMonitor* TVMonitor;
