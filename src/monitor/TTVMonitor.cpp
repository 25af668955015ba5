#include "monitor/TTVMonitor.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "feed/RideDisplay.h"
#include "monitor/GridCellDelegate.h"
#include "monitor/GridHeader.h"
#include "monitor/GridStyle.h"
#include "platform/ui/TaskBarHint.h"
#include "ui/ErrorReport.h"
#include "ui/KorvelApplication.h"
#include "ui/WaylandSession.h"

TTVMonitor* TVMonitor = nullptr;

namespace {
// Sizes in pixels of a full-HD set; the monitor's scale makes them screen pixels.
constexpr int kBarHeight = 41;
constexpr int kWindowFontPixels = 11;
constexpr int kClockFontPixels = 29;
constexpr int kLabelFontPixels = 27;
// Text stands this far in from a cell's left and top edges.
constexpr int kCellTextInset = 2;
// A 32-bit whole number takes at most 11 characters ("-2147483648").
constexpr int kIntegerDisplayWidth = 11;
// How often a ride pass lets pending window events run.
constexpr qint64 kPendingEventsEveryMs = 20;

const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);

QFont PixelFont(const QString& family, int pixels, bool bold = false) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

void SetColor(QWidget& widget, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(role, color);
  widget.setPalette(palette);
}
}  // namespace

TTVMonitor::TTVMonitor(CycleSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      DBrello(Brello),
      GridColumns(DBrello),
      DBGrid1(this),
      Cycle(Brello, settings, *this),
      Panel1(this),
      DateLabel1(&Panel1),
      Label1(&Panel1),
      BrelloPub(this),
      PopupMenu1(this),
      Sluiten1(QStringLiteral("Sluiten"), this) {
  setWindowTitle(QStringLiteral("TVMonitor"));
  SetColor(*this, QPalette::Window, Qt::black);
  setAutoFillBackground(true);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(screen->availableGeometry());
    // A panel that comes up after the program (at log-in), grows or moves changes the work area:
    // the monitor follows it, so that its bar is never pushed under the panel or off the screen.
    connect(screen, &QScreen::availableGeometryChanged, this, &TTVMonitor::FollowWorkArea);
  }
  // A Wayland client cannot place a window over the work area: the compositor would put it under
  // its panel, with the bar cut off. There the monitor fills its screen as a full-screen window,
  // at every showing.
  if (IsWaylandSession()) setWindowState(windowState() | Qt::WindowFullScreen);

  PopupMenu1.addAction(&Sluiten1);
  connect(&Sluiten1, &QAction::triggered, this, &TTVMonitor::Sluiten1Click);

  // The bottom bar has no colour of its own; the window's black shows through it and its labels.
  Panel1.installEventFilter(this);
  SetColor(DateLabel1, QPalette::WindowText, Qt::white);
  DateLabel1.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  DateLabel1.SetDateTimeFormat(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
  DateLabel1.SetRefreshInterval(1);
  DateLabel1.SetRefreshEnabled(true);
  connect(&DateLabel1, &TDateLabel::ticked, this, &TTVMonitor::ShareClockWakeUp);
  // A double click on a label is the label's, not the bar's.
  DateLabel1.setAttribute(Qt::WA_NoMousePropagation);
  Label1.setText(QStringLiteral("Korvel Brello "));
  SetColor(Label1, QPalette::WindowText, kSilver);
  Label1.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label1.setAttribute(Qt::WA_NoMousePropagation);
  Label1.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&Label1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupAt(Label1, pos); });

  DBGrid1.setFrameShape(QFrame::NoFrame);
  DBGrid1.setHorizontalHeader(new GridHeader(&DBGrid1));
  DBGrid1.verticalHeader()->hide();
  DBGrid1.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DBGrid1.setModel(&GridColumns);
  DBGrid1.setItemDelegate(
      new GridCellDelegate([this](QPainter& painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) { DrawCell(painter, option, index); },
                           &DBGrid1));
  DBGrid1.setShowGrid(false);  // the cells draw their row lines, and no column lines
  DBGrid1.setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1.setSelectionMode(QAbstractItemView::NoSelection);
  DBGrid1.setFocusPolicy(Qt::ClickFocus);
  DBGrid1.setTabKeyNavigation(false);
  DBGrid1.setAutoScroll(false);
  DBGrid1.setWordWrap(false);
  DBGrid1.setCornerButtonEnabled(false);
  DBGrid1.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  DBGrid1.setAttribute(Qt::WA_NoMousePropagation);
  DBGrid1.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&DBGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupAt(*DBGrid1.viewport(), pos); });
  ApplyLayout(FirstStartLayout());

  BrelloPub.setReadOnly(true);
  BrelloPub.setFrameShape(QFrame::NoFrame);
  BrelloPub.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  BrelloPub.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  BrelloPub.setFont(PixelFont(QStringLiteral("Tahoma"), 11));
  SetColor(BrelloPub, QPalette::Base, Qt::black);
  // Text that carries no colour of its own (plain-text pages, the automatic colour) is drawn
  // white: the desktop's window-text colour is black, which would vanish on the black page.
  SetColor(BrelloPub, QPalette::Text, Qt::white);
  BrelloPub.setAttribute(Qt::WA_NoMousePropagation);
  BrelloPub.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&BrelloPub, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupAt(*BrelloPub.viewport(), pos); });
  BrelloPub.hide();

  SetScale(MonitorScale::ForScreen(screen()));
}

TTVMonitor::~TTVMonitor() {
  if (TVMonitor == this) TVMonitor = nullptr;
}

GridLayout TTVMonitor::FirstStartLayout() {
  // A column without a width of its own is as wide as its field's display width in characters
  // of the cell font, plus the text inset on both sides: for text the font's average character,
  // for a number a digit.
  const QFontMetrics metrics(ToQFont(DefaultCellFont()));
  const int opmerking = Brello::OpmerkingSize * metrics.averageCharWidth() + 2 * kCellTextInset;
  const int ritnummer =
      kIntegerDisplayWidth * metrics.horizontalAdvance(QLatin1Char('0')) + 2 * kCellTextInset;
  return DefaultGridLayout(opmerking, ritnummer);
}

GridLayout TTVMonitor::CurrentLayout() const {
  GridLayout layout = appliedLayout_;
  layout.Columns.clear();
  const QHeaderView& header = *DBGrid1.horizontalHeader();
  for (int position = 0; position < header.count(); ++position) {
    const int logical = header.logicalIndex(position);
    TColumn column = GridColumns.Column(logical);
    column.Width =
        header.isSectionHidden(logical) ? -1 : scale_.FullHdPixels(header.sectionSize(logical));
    layout.Columns.push_back(column);
  }
  return layout;
}

void TTVMonitor::ApplyLayout(const GridLayout& layout) {
  appliedLayout_ = layout;
  GridColumns.SetColumns(layout.Columns);
  QHeaderView& header = *DBGrid1.horizontalHeader();
  // A fresh set of columns stands in the order given, whatever the old ones' order was.
  for (int position = 0; position < header.count(); ++position) {
    const int logical = header.logicalIndex(position);
    if (logical != position) header.moveSection(header.visualIndex(position), position);
  }
  for (int i = 0; i < header.count(); ++i) {
    const TColumn& column = GridColumns.Column(i);
    const bool shown = column.Visible && column.Width >= 0;
    header.setSectionHidden(i, !shown);
    if (shown) header.resizeSection(i, scale_.Pixels(column.Width));
  }
  SetColor(DBGrid1, QPalette::Base, ToQColor(layout.Color, QGuiApplication::palette()));
  SetColor(DBGrid1, QPalette::Window, ToQColor(layout.Color, QGuiApplication::palette()));
  FitRowHeights();
}

void TTVMonitor::SetScale(const MonitorScale& scale) {
  // The layout in full-HD pixels, taken at the old scale.
  const GridLayout layout = CurrentLayout();
  scale_ = scale;
  setFont(scale_.Font(PixelFont(QStringLiteral("Tahoma"), kWindowFontPixels)));
  DateLabel1.setFont(scale_.Font(PixelFont(QStringLiteral("Arial"), kClockFontPixels)));
  Label1.setFont(scale_.Font(PixelFont(QStringLiteral("Arial"), kLabelFontPixels)));
  if (auto* header = qobject_cast<GridHeader*>(DBGrid1.horizontalHeader()))
    header->SetScale(scale_);
  BrelloPub.SetScale(scale_.Factor());
  ApplyLayout(layout);
  PlaceViews();
}

void TTVMonitor::FitRowHeights() {
  // Rows follow the cell fonts: the tallest font's line, the text inset above and below, and
  // the row line; measured at full HD and then scaled, so that a row is exactly as much taller as
  // the bar.
  int rowHeight = 0;
  for (const TColumn& column : GridColumns.Columns())
    rowHeight = std::max(rowHeight, QFontMetrics(ToQFont(column.Font)).height());
  if (rowHeight == 0) rowHeight = QFontMetrics(ToQFont(DefaultCellFont())).height();
  rowHeight += 2 * kCellTextInset + 1;
  DBGrid1.verticalHeader()->setMinimumSectionSize(1);
  DBGrid1.verticalHeader()->setDefaultSectionSize(scale_.Pixels(rowHeight));
}

void TTVMonitor::DrawCell(QPainter& painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) {
  // The row line is the grid's own; the handler draws the cell above it.
  const int line = scale_.Pixels(1);
  const QRect rect = option.rect.adjusted(0, 0, 0, -line);
  painter.fillRect(
      QRect(option.rect.left(), option.rect.bottom() - line + 1, option.rect.width(), line),
      DBGrid1.palette().color(QPalette::Base));
  const int dataCol = DBGrid1.horizontalHeader()->visualIndex(index.column());
  DBGrid1DrawColumnCell(painter, rect, dataCol, index, option.state);
}

void TTVMonitor::DefaultDrawColumnCell(QPainter& painter, const QRect& rect, const TColumn& column,
                                       const QString& text, const QColor& background,
                                       const QColor& textColor) const {
  painter.save();
  painter.setClipRect(rect);
  painter.fillRect(rect, background);
  painter.setFont(scale_.Font(ToQFont(column.Font)));
  painter.setPen(textColor);
  const int inset = scale_.Pixels(kCellTextInset);
  const QRect textRect = rect.adjusted(inset, inset, -inset, 0);
  painter.drawText(
      textRect,
      static_cast<int>(ToQtAlignment(column.Alignment) | Qt::AlignTop) | Qt::TextSingleLine, text);
  painter.restore();
}

void TTVMonitor::DBGrid1DrawColumnCell(QPainter& painter, const QRect& rect, int DataCol,
                                       const QModelIndex& Cell, QStyle::State /*State*/) {
  const int row = Cell.row();
  if (row < 0 || row >= Brello.RecordCount() || Cell.column() >= GridColumns.columnCount()) return;
  const Ride& ride = Brello.ride(row);
  const TColumn& column = GridColumns.Column(Cell.column());
  const QString text = Cell.data(Qt::DisplayRole).toString();

  const int recNo = row + 1;
  const QColor background = recNo % 2 == 1 ? kSilver : kGray;
  DefaultDrawColumnCell(painter, rect, column, text, background,
                        ToQColor(column.Font.Color, QGuiApplication::palette()));

  // The lateness colour goes by display position, so whichever column stands third takes it.
  if (DataCol == 2)
    DefaultDrawColumnCell(painter, rect, column, text, IsOnTime(ride) ? kLime : kRed, Qt::black);
}

void TTVMonitor::FormDblClick() { close(); }

void TTVMonitor::Panel1DblClick() { close(); }

void TTVMonitor::Sluiten1Click() { close(); }

void TTVMonitor::ShowGrid() {
  DBGrid1.show();
  DBGrid1.LayOutRowsNow();
  DBGrid1.scrollToTop();
  RedrawViewArea();
}

void TTVMonitor::HideGrid() { DBGrid1.hide(); }

void TTVMonitor::RedrawGrid() { RedrawViewArea(); }

void TTVMonitor::ShowPage(const QString& path) {
  BrelloPub.setGeometry(ViewArea());
  BrelloPub.show();
  BrelloPub.raise();
  BrelloPub.ShowPage(path);
  RedrawViewArea();
}

void TTVMonitor::HidePage() { BrelloPub.hide(); }

void TTVMonitor::RedrawViewArea() {
  // Not only what Qt knows to have changed: a compositing window manager that missed an earlier
  // picture (seen under load) shows the area whole again once it gets this one. A window's update
  // repaints its own background alone where an opaque view covers it, so the views and their
  // parts are asked too.
  update(ViewArea());
  for (QWidget* view : {static_cast<QWidget*>(&DBGrid1), static_cast<QWidget*>(&BrelloPub)}) {
    if (!view->isVisible()) continue;
    view->update();
    for (QWidget* part : view->findChildren<QWidget*>()) part->update();
  }
}

void TTVMonitor::ShareClockWakeUp() {
  // While the clock runs it wakes the process once a second, at the turn of the second. The
  // heading timer, due every five seconds at a moment of its own, would wake it once more; so
  // when it falls due before the clock's next tick (a few milliseconds of timer jitter aside),
  // its tick runs now and its interval is counted anew from here. From then on it falls due
  // within every fifth of the clock's wake-ups, a tick in five seconds as before. While the
  // monitor is hidden the clock stops and the heading timer ticks by itself. The screen-saver
  // reset shares the wake-up the same way.
  constexpr int kJitterMs = 2;
  const int nextClockTick = DateLabel1.DelayAfter(DateLabel1.CurrentTime());
  KeptOn.Inhibitor.ShareWakeUp(nextClockTick - kJitterMs);
  if (!Cycle.Inter.isActive()) return;
  if (Cycle.Inter.remainingTime() >= nextClockTick - kJitterMs) return;
  Cycle.Inter.start();
  Cycle.InterTimer();
}

void TTVMonitor::SetColumnTitle(int position, const QString& caption) {
  const QHeaderView& header = *DBGrid1.horizontalHeader();
  if (position < 0 || position >= header.count()) return;
  GridColumns.SetCaption(header.logicalIndex(position), caption);
}

bool TTVMonitor::ProcessPendingEvents() {
  // A pass over a long feed would spend most of its time in event passes if it ran one per ride;
  // a few dozen a second keep the clock going and a signal to end answered.
  if (!sinceEventPass_.isValid() || sinceEventPass_.hasExpired(kPendingEventsEveryMs)) {
    QCoreApplication::processEvents();
    sinceEventPass_.start();
  }
  return !KorvelApplication::EndRequested();
}

void TTVMonitor::RidesRead() { ReportFailureGone(QString::fromLatin1(kRidePassFailure)); }

QRect TTVMonitor::ViewArea() const {
  return {0, 0, width(), std::max(0, height() - scale_.Pixels(kBarHeight))};
}

void TTVMonitor::PlaceViews() {
  const QRect area = ViewArea();
  DBGrid1.setGeometry(area);
  BrelloPub.setGeometry(area);
  Panel1.setGeometry(0, area.height(), width(), height() - area.height());
  PlaceBarContents();
}

void TTVMonitor::PlaceBarContents() {
  // The clock keeps its place and size, widening only if its font needs more room than that.
  const int clockWidth = std::max(
      scale_.Pixels(268),
      DateLabel1.fontMetrics().horizontalAdvance(DateLabel1.TextAt(QDateTime::currentDateTime())) +
          scale_.Pixels(2));
  DateLabel1.setGeometry(scale_.Pixels(8), 0, clockWidth, scale_.Pixels(33));
  const int labelWidth = Label1.fontMetrics().horizontalAdvance(Label1.text());
  Label1.setGeometry(Panel1.width() - labelWidth, 0, labelWidth, Panel1.height());
}

void TTVMonitor::PopupAt(QWidget& widget, const QPoint& pos) {
  PopupMenu1.popup(widget.mapToGlobal(pos));
}

void TTVMonitor::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceViews();
}

void TTVMonitor::FollowWorkArea(const QRect& area) {
  // A full-screen window (Wayland) has no work area to follow.
  if (isFullScreen() || area.isEmpty() || area == geometry()) return;
  setGeometry(area);
}

void TTVMonitor::showEvent(QShowEvent* event) {
  // The wall display is no application window of its own to switch to: its caption is never
  // shown, and a task-bar button would only read "TVMonitor". Asked anew at every showing, before
  // the window is mapped.
  if (!event->spontaneous()) {
    KeepOutOfTaskBar(*this);
    // The screen may have changed since the window was made (a television switched on later).
    const MonitorScale forScreen = MonitorScale::ForScreen(screen());
    if (!(forScreen == scale_)) SetScale(forScreen);
  }
  if (!shownBefore_) {
    shownBefore_ = true;
    Q_EMIT shownFirstTime();
  }
  QDialog::showEvent(event);
}

void TTVMonitor::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
  if (event->isAccepted()) Q_EMIT closeGranted();
}

void TTVMonitor::keyPressEvent(QKeyEvent* event) {
  // The wall display closes only by its own commands, not by the dialog's Escape key.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TTVMonitor::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  FormDblClick();
}

bool TTVMonitor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &Panel1 && event->type() == QEvent::MouseButtonDblClick) {
    Panel1DblClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
