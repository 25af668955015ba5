/*
 * Checks the message dialog at three levels: the request that MakeMessageDlgRequest derives from a
 * text, a type and a button set, the QMessageBox that BuildMessageBox makes of such a request, and
 * the complete MessageDlg call. The first two return at once, so their tests run straight through
 * without an event loop. MessageDlg blocks until it has an answer, so its tests either install a
 * ScopedMessageDlgHook, which answers in place of a box, or arm a timer that acts inside the box's
 * modal loop. Whatever is to act on an open box therefore has to be scheduled before the
 * MessageDlg call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <tuple>

#include "ui/MessageDialog.h"

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

QStringList ButtonTexts(const QMessageBox& box) {
  QStringList texts;
  for (const QAbstractButton* button : box.buttons()) texts << button->text();
  return texts;
}

// The whole text is compared, mnemonic ampersand included, so callers pass "&Nee" and not "Nee".
// Without a match the result is null.
QAbstractButton* ButtonWithText(const QMessageBox& box, const QString& text) {
  for (QAbstractButton* button : box.buttons()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// Answers the next real box by clicking the button with the given text. A box that never shows
// up or has no such button is rejected after a deadline, so a broken box fails the test instead
// of hanging it.
void AnswerNextBox(const QString& buttonText) {
  // The timer has no parent because it has to outlive this function, which returns before the box
  // opens. It deletes itself once its work is done.
  auto* poll = new QTimer;
  QElapsedTimer clock;
  clock.start();
  // The clock is captured by value after it was started, so the copy keeps the start time and each
  // tick measures from the call of AnswerNextBox.
  QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, buttonText] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr) {
      if (QAbstractButton* button = ButtonWithText(*box, buttonText)) {
        button->click();
      } else {
        // Rejecting ends the modal loop on the first tick that finds a box without the wanted
        // button; the 5000 ms count only while no box is open.
        box->reject();
      }
    } else if (clock.elapsed() < 5000) {
      // No box yet, so the next tick, 10 ms later, looks again. After 5 seconds the code falls
      // through and the polling ends without an answer.
      return;
    }
    // Stopped now: the timer is deleted only once an event loop of this level runs again, which
    // may be the next test's box, and a tick meanwhile would answer that box.
    poll->stop();
    poll->deleteLater();
  });
  poll->start(10);
}

class CaptionTest : public ::testing::TestWithParam<std::tuple<TMsgDlgType, QString>> {};

TEST_P(CaptionTest, EachTypeHasItsDutchCaption) {
  const auto& [type, caption] = GetParam();
  EXPECT_EQ(MakeMessageDlgRequest("x", type, {TMsgDlgBtn::mbOK}).caption, caption);
}

// The mtCustom row is the odd one out: its caption names no kind of message.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, CaptionTest,
    ::testing::Values(
        std::make_tuple(TMsgDlgType::mtInformation, QString::fromUtf8("Korvel® informatie")),
        std::make_tuple(TMsgDlgType::mtConfirmation, QString::fromUtf8("Korvel® bevestiging")),
        std::make_tuple(TMsgDlgType::mtWarning, QString::fromUtf8("Korvel® waarschuwing")),
        std::make_tuple(TMsgDlgType::mtError, QString::fromUtf8("Korvel® fout")),
        std::make_tuple(TMsgDlgType::mtCustom, QString::fromUtf8("Korvel® TV"))));

// The fourth argument replaces the caption as a whole; nothing of the type's own caption, such as
// the "Korvel®" in front, is kept.
TEST(MessageDialog, CaptionOverrideWins) {
  EXPECT_EQ(MakeMessageDlgRequest("x", TMsgDlgType::mtError, {}, "Eigen titel").caption,
            "Eigen titel");
}

TEST(MessageDialog, IconFollowsType) {
  EXPECT_EQ(MakeMessageDlgRequest("", TMsgDlgType::mtError, {}).icon, QMessageBox::Critical);
  EXPECT_EQ(MakeMessageDlgRequest("", TMsgDlgType::mtWarning, {}).icon, QMessageBox::Warning);
  EXPECT_EQ(MakeMessageDlgRequest("", TMsgDlgType::mtInformation, {}).icon,
            QMessageBox::Information);
  EXPECT_EQ(MakeMessageDlgRequest("", TMsgDlgType::mtConfirmation, {}).icon, QMessageBox::Question);
  EXPECT_EQ(MakeMessageDlgRequest("", TMsgDlgType::mtCustom, {}).icon, QMessageBox::NoIcon);
}

class LineBreakTest : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(LineBreakTest, CarriageReturnBreaksTheLine) {
  const auto& [input, expected] = GetParam();
  EXPECT_EQ(ConvertMessageLineBreaks(QString::fromUtf8(input)), QString::fromUtf8(expected));
}

// A lone "\r" and the pair "\r\n" each become one "\n", and an existing "\n" stays. Order matters
// for the pair: "\n\r" is not one, so it counts as two breaks, just as "\r\r" does.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineBreakTest,
    ::testing::Values(std::make_tuple("a\rb", "a\nb"), std::make_tuple("a\r\nb", "a\nb"),
                      std::make_tuple("a\nb", "a\nb"), std::make_tuple("a\r\rb", "a\n\nb"),
                      std::make_tuple("a\n\rb", "a\n\nb"), std::make_tuple("\r", "\n"),
                      std::make_tuple("geen", "geen")));

// The set is given as Close, No, Yes, No and comes out as Yes, No, Close: neither the order of
// listing nor a duplicate has influence. The texts run parallel to the buttons, index by index.
TEST(MessageDialog, ButtonsAreLaidOutInFixedOrderOnceEach) {
  const MessageDlgRequest request = MakeMessageDlgRequest(
      "x", TMsgDlgType::mtConfirmation,
      {TMsgDlgBtn::mbClose, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo});
  EXPECT_THAT(request.buttons,
              ElementsAre(TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbClose));
  EXPECT_THAT(request.buttonTexts, ElementsAre("&Ja", "&Nee", "&Sluiten"));
}

// An empty set is turned into a single OK, since a box without buttons would leave the user
// nothing to click.
TEST(MessageDialog, EmptyButtonSetStillGivesAWayOut) {
  EXPECT_THAT(MakeMessageDlgRequest("x", TMsgDlgType::mtWarning, {}).buttons,
              ElementsAre(TMsgDlgBtn::mbOK));
}

// Cancel wins as escape button over No when both are present, and No takes the role when Cancel is
// absent. Abort, Retry and Ignore offer neither, so hasEscapeButton is false and has to be looked
// at before escapeButton is used. The default is not simply the first button: with that set it is
// Retry.
TEST(MessageDialog, DefaultAndEscapeButtons) {
  const auto yesNoCancel = MakeMessageDlgRequest("x", TMsgDlgType::mtConfirmation, mbYesNoCancel);
  EXPECT_EQ(yesNoCancel.defaultButton, TMsgDlgBtn::mbYes);
  EXPECT_TRUE(yesNoCancel.hasEscapeButton);
  EXPECT_EQ(yesNoCancel.escapeButton, TMsgDlgBtn::mbCancel);

  const auto yesNo = MakeMessageDlgRequest("x", TMsgDlgType::mtConfirmation, mbYesNo);
  EXPECT_EQ(yesNo.escapeButton, TMsgDlgBtn::mbNo);

  const auto okCancel = MakeMessageDlgRequest("x", TMsgDlgType::mtWarning, mbOKCancel);
  EXPECT_EQ(okCancel.defaultButton, TMsgDlgBtn::mbOK);

  const auto ari = MakeMessageDlgRequest("x", TMsgDlgType::mtError, mbAbortRetryIgnore);
  EXPECT_EQ(ari.defaultButton, TMsgDlgBtn::mbRetry);
  EXPECT_FALSE(ari.hasEscapeButton);
}

struct ButtonCase {
  TMsgDlgBtn button;
  const char* text;
  TModalResult result;
};

class BoxButtonTest : public ::testing::TestWithParam<ButtonCase> {};

// The real box, built but never shown: its button carries the Dutch text and clicking it gives
// the matching result.
TEST_P(BoxButtonTest, RealBoxButtonTextAndResult) {
  const ButtonCase& c = GetParam();
  // A set of one button leaves no doubt about which button is checked and clicked.
  auto box = BuildMessageBox(MakeMessageDlgRequest("x", TMsgDlgType::mtCustom, {c.button}));
  ASSERT_EQ(box->buttons().size(), 1);
  QAbstractButton* button = box->buttons().front();
  EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
  // A click works on a box that was never shown, because click() needs an enabled button and not a
  // visible one. The result is then read from the box itself, without exec().
  button->click();
  EXPECT_EQ(MessageBoxResult(*box), c.result);
}

// The ampersands are part of the comparison, so the shortcut letters are fixed as well: "N&ee op
// alles" takes the e and leaves the N to "&Nee".
INSTANTIATE_TEST_SUITE_P(
    AllButtons, BoxButtonTest,
    ::testing::Values(ButtonCase{TMsgDlgBtn::mbYes, "&Ja", TModalResult::mrYes},
                      ButtonCase{TMsgDlgBtn::mbNo, "&Nee", TModalResult::mrNo},
                      ButtonCase{TMsgDlgBtn::mbOK, "OK", TModalResult::mrOk},
                      ButtonCase{TMsgDlgBtn::mbCancel, "Cancel", TModalResult::mrCancel},
                      ButtonCase{TMsgDlgBtn::mbAbort, "&Afbreken", TModalResult::mrAbort},
                      ButtonCase{TMsgDlgBtn::mbRetry, "&Herhaal", TModalResult::mrRetry},
                      ButtonCase{TMsgDlgBtn::mbIgnore, "&Negeer", TModalResult::mrIgnore},
                      ButtonCase{TMsgDlgBtn::mbAll, "&Alles", TModalResult::mrAll},
                      ButtonCase{TMsgDlgBtn::mbNoToAll, "N&ee op alles", TModalResult::mrNoToAll},
                      ButtonCase{TMsgDlgBtn::mbYesToAll, "Ja op &alles", TModalResult::mrYesToAll},
                      ButtonCase{TMsgDlgBtn::mbHelp, "&Help", TModalResult::mrHelp},
                      ButtonCase{TMsgDlgBtn::mbClose, "&Sluiten", TModalResult::mrClose}));

TEST(MessageDialog, RealBoxCarriesCaptionIconTextAndButtons) {
  auto box = BuildMessageBox(MakeMessageDlgRequest("Regel een\rRegel <b>twee</b>",
                                                   TMsgDlgType::mtConfirmation, mbYesNoCancel));
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Korvel® bevestiging"));
  EXPECT_EQ(box->icon(), QMessageBox::Question);
  EXPECT_EQ(box->text(), "Regel een\nRegel <b>twee</b>");
  // Qt's default format guesses from the content, and the tags in this text would make it rich
  // text. Plain text shows "<b>" literally.
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  // The box arranges its buttons by role and platform, so their order is not compared here.
  EXPECT_THAT(ButtonTexts(*box), UnorderedElementsAreArray({"&Ja", "&Nee", "Cancel"}));
  ASSERT_NE(box->defaultButton(), nullptr);
  EXPECT_EQ(box->defaultButton()->text(), "&Ja");
  ASSERT_NE(box->escapeButton(), nullptr);
  EXPECT_EQ(box->escapeButton()->text(), "Cancel");
}

// Nothing was clicked and this set has no escape button, yet the result is mrCancel. A caller that
// offers only Abort, Retry and Ignore therefore has to expect a fourth answer.
TEST(MessageDialog, BoxClosedWithoutAButtonCountsAsCancel) {
  auto box = BuildMessageBox(MakeMessageDlgRequest("x", TMsgDlgType::mtError, mbAbortRetryIgnore));
  EXPECT_EQ(MessageBoxResult(*box), TModalResult::mrCancel);
}

TEST(MessageDialog, HookAnswersInsteadOfABox) {
  std::vector<MessageDlgRequest> seen;
  // The hook receives the finished request, with caption, icon, button texts and line breaks
  // already worked out. The vector is declared before the hook, so it is still there for as long
  // as the hook can be called.
  ScopedMessageDlgHook hook([&](const MessageDlgRequest& request) {
    seen.push_back(request);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    return TModalResult::mrNo;
  });
  EXPECT_EQ(MessageDlg("Doorgaan?\r\nZeker?", TMsgDlgType::mtConfirmation, mbYesNo),
            TModalResult::mrNo);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, QString::fromUtf8("Korvel® bevestiging"));
  EXPECT_EQ(seen[0].text, "Doorgaan?\nZeker?");
  EXPECT_EQ(seen[0].icon, QMessageBox::Question);
  EXPECT_THAT(seen[0].buttonTexts, ElementsAre("&Ja", "&Nee"));
}

// Hooks nest by scope. The first call goes to the inner hook alone and the second, after the block
// has ended, to the outer one, which is why the outer count is 1 and not 2.
TEST(MessageDialog, ScopedHookPutsThePreviousOneBack) {
  int outer = 0;
  ScopedMessageDlgHook first([&](const MessageDlgRequest&) {
    ++outer;
    return TModalResult::mrOk;
  });
  {
    ScopedMessageDlgHook second([](const MessageDlgRequest&) { return TModalResult::mrAbort; });
    EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}), TModalResult::mrAbort);
  }
  EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}), TModalResult::mrOk);
  EXPECT_EQ(outer, 1);
}

TEST(MessageDialog, RealBoxIsModalAndReturnsTheClickedButton) {
  // Armed first, because the next statement does not return until the box has been answered.
  AnswerNextBox("&Nee");
  EXPECT_EQ(MessageDlg("Opslaan?", TMsgDlgType::mtConfirmation, mbYesNoCancel), TModalResult::mrNo);
}

TEST(MessageDialog, ParentDestroyedWhileBoxIsOpen) {
  auto* parent = new QWidget;
  // The zero timer cannot fire before events are handled, which first happens in the modal loop of
  // MessageDlg. So the parent is deleted while the call is still running, and the test must not
  // delete it again.
  QTimer::singleShot(0, [parent] { delete parent; });
  // Should the box somehow survive its parent, it is answered rather than left waiting.
  QTimer guard;
  // The guard lives on the stack, so it is gone when the test ends and cannot close a box of a
  // later test.
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  guard.start(5000);
  EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, parent),
            TModalResult::mrCancel);
}

}  // namespace
