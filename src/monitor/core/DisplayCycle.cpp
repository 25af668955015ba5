#include "monitor/core/DisplayCycle.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "common/KorvelError.h"
#include "common/ProgramFolder.h"
#include "feed/Brello.h"
#include "feed/FeedReader.h"

namespace {
constexpr int kFirstTickMs = 5000;
constexpr int kHeadingTickMs = 5000;

const char* const kEnglishTitles[] = {"Date", "Time", "Expected", "Passenger", "Car", "Remarks"};
const char* const kDutchTitles[] = {"Datum",    "Tijdstip", "Verwacht",
                                    "Reiziger", "Wagen",    "Opmerking"};

// Runs the given action when the scope ends, also when an error leaves it.
template <typename Action>
class Finally {
 public:
  explicit Finally(Action action) : action_(std::move(action)) {}
  ~Finally() { action_(); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  Action action_;
};
// A page or a feed exists whatever its kind, so that one that cannot be read (a FIFO) is passed by
// or reported like any unreadable file; a folder is none.
bool Exists(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}
}  // namespace

DisplayCycle::DisplayCycle(Brello& table, CycleSettings& settings, CycleViews& views,
                           QObject* parent)
    : QObject(parent), table_(table), settings_(settings), views_(views) {
  Timer1.setInterval(kFirstTickMs);
  Inter.setInterval(kHeadingTickMs);
  connect(&Timer1, &QTimer::timeout, this, &DisplayCycle::Timer1Timer);
  connect(&Inter, &QTimer::timeout, this, &DisplayCycle::InterTimer);
  FormCreate();
  Timer1.start();
  Inter.start();
}

void DisplayCycle::FormCreate() {
  CycleStep = -1;
  PageNumber = 0;
  EnglishTitles = false;
}

QString DisplayCycle::PagePath(int number) {
  return ProgramFolder() + QLatin1String(kPagePrefixRelativePath) + QString::number(number) +
         QStringLiteral(".RTF");
}

QString DisplayCycle::FeedPath() { return ProgramFolder() + QLatin1String(kFeedRelativePath); }

void DisplayCycle::Timer1Timer() {
  // Whatever a step raises, the cycle goes on: the error reaches the error report, and the next
  // tick comes. A step left halfway is not resumed; the next tick starts with a ride pass.
  Finally keepGoing([this] {
    if (CycleStep > 0) CycleStep = -1;
    if (!Timer1.isActive()) Timer1.start();
  });
  ++CycleStep;
  if (settings_.EnkelReklame()) CycleStep = 1;
  if (settings_.NooitReklame()) CycleStep = 0;
  if (CycleStep == 1 && PageStep()) return;
  if (CycleStep == 0) RidePass();
}

// Shows the next page of the turn. Returns false when the turn is over (no such page) or the
// page could not be loaded, so that the same tick goes on with a ride pass.
bool DisplayCycle::PageStep() {
  ++PageNumber;
  const QString path = PagePath(PageNumber);
  if (!Exists(path)) {
    CycleStep = 0;
    PageNumber = 0;
    return false;
  }
  Timer1.stop();
  Timer1.setInterval(settings_.BrelloPubUpdatePosition() * 1000);
  views_.HideGrid();
  listShown_ = false;
  try {
    views_.ShowPage(path);
  } catch (const KorvelError&) {
    // A page the dispatch system is still writing, or one damaged beyond the plain-text
    // fallback: pass it by for this turn and show the ride list instead. The next page step
    // goes on with the page after it, and no box interrupts the wall display.
    views_.HidePage();
    CycleStep = 0;
    return false;
  } catch (...) {
    // Anything else (no memory for a huge page): the page is passed by too, but the error must
    // reach the report, so this tick ends here and the next one reads the rides.
    views_.HidePage();
    CycleStep = -1;
    Timer1.start();
    throw;
  }
  CycleStep = -1;
  Timer1.start();
  return true;
}

void DisplayCycle::RidePass() {
  const bool listWasShown = listShown_;
  listShown_ = false;
  Timer1.stop();
  Timer1.setInterval(settings_.BrelloUpdatePosition() * 60 * 1000);
  Finally restart([this] {
    if (table_.Active()) table_.First();
    Timer1.start();
  });
  const QString feed = FeedPath();
  if (!Exists(feed)) {
    HideViews();
    return;
  }
  QByteArray bytes;
  try {
    bytes = ReadFeedBytes(feed);
  } catch (const KorvelError& error) {
    // As when the reading itself fails: an empty list, not shown, and the failure reported.
    HideViews();
    table_.Close();
    table_.Open();
    throw KorvelError(error.message(), QString::fromLatin1(kRidePassFailure));
  }
  // The list on screen already shows this very feed: the table is not read again, but the list
  // is drawn again, so that the screen shows what was read even when the display lost a change.
  // A date without a year takes the current one, so the year counts too.
  const FeedSignature signature{QCryptographicHash::hash(bytes, QCryptographicHash::Sha1),
                                QDate::currentDate().year()};
  if (listWasShown && table_.Active() && signature == shownFeed_) {
    listShown_ = true;
    views_.RidesRead();
    views_.RedrawGrid();
    return;
  }
  // The feed is read into a table of its own while the screen keeps what it shows (the list as
  // last read, or a page); the list then takes the new rides and shows in one step, so neither a
  // half-read list nor a black area reaches the screen while events are handled between rides.
  Brello read;
  // Thrown between two rides when the program ends meanwhile, so that it ends at once.
  struct Stopped {};
  try {
    ReadFeedBytesIntoTable(bytes, read, Locale, [this] {
      if (!views_.ProcessPendingEvents()) throw Stopped{};
    });
  } catch (const Stopped&) {
    ShowNothing(read);
    return;
  } catch (const KorvelError& error) {
    ShowNothing(read);
    throw KorvelError(error.message(), QString::fromLatin1(kRidePassFailure));
  } catch (...) {
    ShowNothing(read);
    throw;
  }
  views_.RidesRead();
  views_.HidePage();
  table_.TakeContentsOf(read);
  views_.ShowGrid();
  listShown_ = true;
  shownFeed_ = signature;
}

void DisplayCycle::ShowNothing(Brello& read) {
  HideViews();
  table_.TakeContentsOf(read);
}

void DisplayCycle::HideViews() {
  views_.HidePage();
  views_.HideGrid();
  listShown_ = false;
}

void DisplayCycle::InterTimer() {
  if (CycleStep != 0) return;
  if (!settings_.Internationaal()) return;
  const char* const* titles = EnglishTitles ? kDutchTitles : kEnglishTitles;
  for (int position = 0; position < 6; ++position)
    views_.SetColumnTitle(position, QString::fromLatin1(titles[position]));
  EnglishTitles = !EnglishTitles;
}
