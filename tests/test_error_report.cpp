#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "common/KorvelError.h"
#include "ui/ErrorReport.h"
#include "ui/MessageDialog.h"

namespace {

using ::testing::ElementsAre;

class FullStopTest : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(FullStopTest, AddsAFullStopOnlyAfterCharactersThatSortAfterIt) {
  const auto& [message, shown] = GetParam();
  EXPECT_EQ(AddTerminatingFullStop(QString::fromUtf8(message)), QString::fromUtf8(shown));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FullStopTest,
    ::testing::Values(std::make_tuple("", ""),  //
                      std::make_tuple("Bestand niet gevonden", "Bestand niet gevonden."),
                      std::make_tuple("Klaar.", "Klaar."),          //
                      std::make_tuple("Fout,", "Fout,"),            // 0x2C
                      std::make_tuple("Fout (404)", "Fout (404)"),  // 0x29
                      std::make_tuple("Stop!", "Stop!"),            // 0x21
                      std::make_tuple("Spatie ", "Spatie "),        // 0x20
                      std::make_tuple("Streep-", "Streep-"),        // 0x2D
                      std::make_tuple("Aanhalingsteken\"", "Aanhalingsteken\""),
                      std::make_tuple("Regel\n", "Regel\n"),
                      std::make_tuple("Pad/", "Pad/."),  // 0x2F
                      std::make_tuple("Code 5", "Code 5."),
                      std::make_tuple("Vraag?", "Vraag?."),  // 0x3F
                      std::make_tuple("Dubbele punt:", "Dubbele punt:."),
                      std::make_tuple("Café", "Café."), std::make_tuple(".", ".")));

// Records every box that would have been shown and answers it with OK.
struct BoxRecorder {
  std::vector<MessageDlgRequest> boxes;
  std::function<void(const MessageDlgRequest&)> whileOpen;
  ScopedMessageDlgHook hook{[this](const MessageDlgRequest& request) {
    boxes.push_back(request);
    if (whileOpen) whileOpen(request);
    return TModalResult::mrOk;
  }};
  QStringList Texts() const {
    QStringList texts;
    for (const auto& box : boxes) texts << box.text;
    return texts;
  }
};

TEST(ErrorReport, BoxIsCaptionedWithTheApplicationTitle) {
  BoxRecorder recorder;
  ShowException("Bestand is\rvergrendeld");
  ASSERT_EQ(recorder.boxes.size(), 1u);
  const MessageDlgRequest& box = recorder.boxes[0];
  EXPECT_EQ(box.caption, QString::fromUtf8("Korvel® TV"));
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_THAT(box.buttonTexts, ElementsAre("OK"));
  EXPECT_EQ(box.text, "Bestand is\nvergrendeld.");
}

TEST(ErrorReport, SameFailureWhileItsBoxIsOpenOpensNoSecondBox) {
  BoxRecorder recorder;
  int raised = 0;
  recorder.whileOpen = [&](const MessageDlgRequest&) {
    // Every tick of a timer keeps raising the same error while the first box waits.
    while (raised < 3) {
      ++raised;
      ShowException("Feed onleesbaar");
    }
  };
  ShowException("Feed onleesbaar");
  EXPECT_EQ(raised, 3);
  EXPECT_THAT(recorder.Texts(), ElementsAre("Feed onleesbaar."));

  // Once answered, the same failure is reported again.
  recorder.whileOpen = nullptr;
  ShowException("Feed onleesbaar");
  EXPECT_EQ(recorder.boxes.size(), 2u);
}

// Runs whileOpen on the real error box once it is open (within the box's own event loop).
void WhileTheBoxIsOpen(std::function<void(QMessageBox&)> whileOpen) {
  auto* poll = new QTimer;
  const QDeadlineTimer deadline(10000);
  QObject::connect(poll, &QTimer::timeout, [poll, deadline, whileOpen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box && !deadline.hasExpired()) return;
    poll->stop();
    poll->deleteLater();
    if (box)
      whileOpen(*box);
    else
      ADD_FAILURE() << "no error box opened";
  });
  poll->start(10);
}

int VisibleMessageBoxes() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++count;
  return count;
}

// Nobody stands at the wall display to answer boxes: failures that change while the box is open
// go into that one box, which says how many came before the newest.
TEST(ErrorReport, OneBoxShowsTheNewestFailureAndHowManyCameBeforeIt) {
  QStringList texts;
  int boxes = 0;
  WhileTheBoxIsOpen([&](QMessageBox& box) {
    texts << box.text();
    for (const char* message : {"Tweede", "Tweede", "Derde"}) {
      QueueException(message);
      QCoreApplication::processEvents();
      texts << box.text();
      boxes = std::max(boxes, VisibleMessageBoxes());
    }
    box.buttons().first()->click();
  });
  ShowException("Eerste");
  EXPECT_EQ(boxes, 1);
  EXPECT_THAT(texts,
              ElementsAre("Eerste.", "Tweede.\n\n(1 eerdere melding sinds dit venster openging)",
                          "Tweede.\n\n(1 eerdere melding sinds dit venster openging)",
                          "Derde.\n\n(2 eerdere meldingen sinds dit venster openging)"));

  // Once answered, the next failure opens a fresh box.
  BoxRecorder recorder;
  ShowException("Vierde");
  EXPECT_THAT(recorder.Texts(), ElementsAre("Vierde."));
}

// A corrected feed leaves a clean TV: the box of the ride pass's failure closes by itself at the
// next good reading, but not while another failure it reported stands.
TEST(ErrorReport, BoxClosesByItselfOnceEveryFailureItReportedHasGone) {
  struct Case {
    const char* name;
    const char* otherSource;  // a second failure while the box is open; nullptr for none
    bool closesByItself;
  } cases[] = {
      {"only the ride pass", nullptr, true},
      {"the ride pass twice", "ride-pass", true},
      {"and a failure without source", "", false},
      {"and a failure of another source", "update", false},
  };
  for (const Case& c : cases) {
    bool closedByItself = false;
    bool ran = false;
    WhileTheBoxIsOpen([&](QMessageBox& box) {
      ran = true;
      if (c.otherSource) QueueException("Nog iets", c.otherSource);
      ReportFailureGone("ride-pass");
      QCoreApplication::processEvents();
      closedByItself = !box.isVisible();
      if (!closedByItself) box.buttons().first()->click();
    });
    QueueException("Feed onleesbaar", "ride-pass");
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && !ran)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    // The box's own loop ran inside the processEvents above until it closed.
    EXPECT_EQ(closedByItself, c.closesByItself) << c.name;
    EXPECT_EQ(VisibleMessageBoxes(), 0) << c.name;
  }
}

TEST(ErrorReport, FailureThatHasGoneBeforeItsBoxOpenedOpensNone) {
  BoxRecorder recorder;
  QueueException("Feed onleesbaar", "ride-pass");
  ReportFailureGone("ride-pass");
  QCoreApplication::processEvents();
  EXPECT_TRUE(recorder.boxes.empty());
  QueueException("Feed onleesbaar", "ride-pass");
  QCoreApplication::processEvents();
  EXPECT_THAT(recorder.Texts(), ElementsAre("Feed onleesbaar."));
}

// The real situation: a timer whose handler fails at every tick, as a ride pass does on a feed
// it cannot read. Its box opens after the failing tick, and while the box waits for OK the same
// timer goes on ticking and failing, without a second box.
TEST(ErrorReport, FailingTimerKeepsTickingWhileItsBoxIsOpenAndGivesOneBox) {
  BoxRecorder recorder;
  int ticks = 0;
  int ticksWhileOpen = 0;
  bool open = false;
  QTimer failing;
  QObject::connect(&failing, &QTimer::timeout, [&] {
    ++ticks;
    if (open) ++ticksWhileOpen;
    DeliverReportingErrors([]() -> bool { throw KorvelError("Rit niet te lezen"); });
  });
  recorder.whileOpen = [&](const MessageDlgRequest&) {
    open = true;
    QEventLoop boxLoop;
    const QDeadlineTimer deadline(5000);
    while (ticksWhileOpen < 5 && !deadline.hasExpired())
      boxLoop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    open = false;
    // Answered: a failure from now on is reported again, in a box of its own, which a tick
    // before the loop below has seen this box would open.
    failing.stop();
  };
  failing.start(1);
  const QDeadlineTimer deadline(10000);
  while (recorder.boxes.empty() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  failing.stop();
  QCoreApplication::processEvents();
  EXPECT_GE(ticksWhileOpen, 5);
  EXPECT_THAT(recorder.Texts(), ElementsAre("Rit niet te lezen."));
}

TEST(ErrorReport, DeliveryReportsEveryKindOfErrorOnceTheEventIsDone) {
  struct Case {
    std::function<bool()> deliver;
    const char* shown;
  } cases[] = {
      {[]() -> bool { throw KorvelError("Korvel"); }, "Korvel."},
      {[]() -> bool { throw std::runtime_error("Standaard!"); }, "Standaard!"},
      {[]() -> bool { throw 42; }, "Onbekende fout."},
  };
  for (const Case& c : cases) {
    BoxRecorder recorder;
    EXPECT_FALSE(DeliverReportingErrors(c.deliver));
    EXPECT_TRUE(recorder.boxes.empty()) << "no box inside the failing event";
    QCoreApplication::processEvents();
    EXPECT_THAT(recorder.Texts(), ElementsAre(c.shown));
  }

  // Failures that come before the box could open go into that one box.
  BoxRecorder recorder;
  for (const Case& c : cases) DeliverReportingErrors(c.deliver);
  QCoreApplication::processEvents();
  EXPECT_THAT(recorder.Texts(),
              ElementsAre("Onbekende fout.\n\n(2 eerdere meldingen sinds dit venster openging)"));
}

TEST(ErrorReport, DeliveryWithoutErrorPassesTheResultOnAndShowsNothing) {
  BoxRecorder recorder;
  EXPECT_TRUE(DeliverReportingErrors([] { return true; }));
  EXPECT_FALSE(DeliverReportingErrors([] { return false; }));
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST(ErrorReport, ErrorRaisedWhileReportingStillClosesTheBoxBookkeeping) {
  {
    ScopedMessageDlgHook failing(
        [](const MessageDlgRequest&) -> TModalResult { throw std::runtime_error("hook"); });
    EXPECT_THROW(ShowException("Eenmalig"), std::runtime_error);
  }
  BoxRecorder recorder;
  ShowException("Eenmalig");
  EXPECT_THAT(recorder.Texts(), ElementsAre("Eenmalig."));
}

}  // namespace
