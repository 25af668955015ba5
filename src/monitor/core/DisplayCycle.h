#pragma once

#include <QByteArray>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimer>

class Brello;

// The five settings the display cycle reads at every tick. The program reads them from the
// controls of the main window, so a change applies at the next reading.
class CycleSettings {
 public:
  virtual ~CycleSettings() = default;
  virtual bool EnkelReklame() const = 0;
  virtual bool NooitReklame() const = 0;
  virtual bool Internationaal() const = 0;
  virtual int BrelloUpdatePosition() const = 0;     // ride interval, minutes
  virtual int BrelloPubUpdatePosition() const = 0;  // page interval, seconds
};

// What the monitor window supplies: its two views, page loading and the column headings.
class CycleViews {
 public:
  virtual ~CycleViews() = default;
  virtual void ShowGrid() = 0;
  virtual void HideGrid() = 0;
  // The grid shows the table as it was read: it is drawn again whole and handed to the display, so
  // that a picture the display lost (a compositing window manager that missed a change) is
  // mended at the latest by the next ride pass.
  virtual void RedrawGrid() = 0;
  // Fills the area above the bottom bar with the page view, shows it and loads the file into it.
  virtual void ShowPage(const QString& path) = 0;
  virtual void HidePage() = 0;
  // Heading of the grid column at the given display position.
  virtual void SetColumnTitle(int position, const QString& caption) = 0;
  // Lets pending window events run between two rides of a reading. Returns false when the
  // reading should stop there (the program is ending): the pass then ends without the grid.
  virtual bool ProcessPendingEvents() = 0;
  // A ride pass read the feed without error: a reported failure of the ride pass has gone.
  virtual void RidesRead() = 0;
};

// The source that the ride pass's failures name (KorvelError::source()).
inline constexpr char kRidePassFailure[] = "ride-pass";

// The display cycle of the monitor window: ride passes that read the feed afresh, advertisement
// pages in turn, and the heading language switch. Owns the two timers from its creation on.
class DisplayCycle : public QObject {
  Q_OBJECT
 public:
  DisplayCycle(Brello& table, CycleSettings& settings, CycleViews& views,
               QObject* parent = nullptr);

  void FormCreate();
  void Timer1Timer();
  void InterTimer();

  QTimer Timer1;  // the cycle timer
  QTimer Inter;   // the heading timer

  // -1: a page is shown or nothing yet; 0: the ride list is current; 1: a page is wanted.
  int CycleStep = -1;
  int PageNumber = 0;
  bool EnglishTitles = false;

  // The locale the feed's values are converted by; the system's unless a test says otherwise.
  QLocale Locale = QLocale::system();

  static QString PagePath(int number);
  static QString FeedPath();

 private:
  bool PageStep();
  void RidePass();
  void HideViews();
  // A reading that did not end well: nothing is shown, and the table holds what was read.
  void ShowNothing(Brello& read);

  // What the list on screen was read from: the feed's digest and the year its dates without a
  // year were given.
  struct FeedSignature {
    QByteArray digest;
    int year = 0;
    bool operator==(const FeedSignature&) const = default;
  };
  bool listShown_ = false;  // the grid shows the table as last read, and nothing hid it since
  FeedSignature shownFeed_;

  Brello& table_;
  CycleSettings& settings_;
  CycleViews& views_;
};
