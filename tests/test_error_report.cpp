#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "platform/KorvelError.h"
#include "platform/ui/ErrorReport.h"
#include "platform/ui/MessageDialog.h"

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

TEST(ErrorReport, DifferentFailureWhileABoxIsOpenIsShown) {
  BoxRecorder recorder;
  recorder.whileOpen = [&](const MessageDlgRequest& request) {
    if (request.text == "Eerste.") ShowException("Tweede");
  };
  ShowException("Eerste");
  EXPECT_THAT(recorder.Texts(), ElementsAre("Eerste.", "Tweede."));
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
  BoxRecorder recorder;
  EXPECT_FALSE(DeliverReportingErrors([]() -> bool { throw KorvelError("Korvel"); }));
  EXPECT_FALSE(DeliverReportingErrors([]() -> bool { throw std::runtime_error("Standaard!"); }));
  EXPECT_FALSE(DeliverReportingErrors([]() -> bool { throw 42; }));
  EXPECT_FALSE(DeliverReportingErrors([]() -> bool { throw KorvelError("Korvel"); }));
  EXPECT_TRUE(recorder.boxes.empty()) << "no box inside the failing event";
  QCoreApplication::processEvents();
  EXPECT_THAT(recorder.Texts(), ElementsAre("Korvel.", "Standaard!", "Onbekende fout."));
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
