/*
 * Checks the settings page of the main window: where its controls stand, their fonts, ranges,
 * keys, focus order, hints and dragging tips, and that the display cycle reads them live. A
 * fixture builds the real window behind the global Hoofdscherm for each test and deletes it
 * afterwards, so a value changed in one test does not reach the next. Controls are found by object
 * name below TabSheet1, and tables of cases drive the layout, range and key tests. Only the two
 * tests that move or read the actual focus show and activate the window.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QToolTip>
#include <functional>
#include <vector>

#include "shell/HoofdschermCycleSettings.h"
#include "shell/THoofdscherm.h"
#include "shell/TTrackBar.h"
#include "support/TempProgramFolder.h"
#include "ui/MessageDialog.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

using ::testing::ElementsAre;

// The main window on its own, built in a temporary program folder, as the settings' only owner.
// Boxes are answered at once (the offscreen desktop has no notification area, which the window
// announces in a box).
class SettingsControlsTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so the temporary folder and the message hook
  // are in place when the window is built. Creating the window in a member initialiser placed
  // before them would lose that.
  SettingsControlsTest() { Hoofdscherm = new THoofdscherm; }
  ~SettingsControlsTest() override {
    // The destructor's body runs before the members go, so the window is deleted while its folder
    // and the hook still exist.
    delete Hoofdscherm;
    // The pointer is global, so it is cleared to keep it from dangling between tests.
    Hoofdscherm = nullptr;
  }

  // Searches below TabSheet1 only, so a control that moved to another page counts as missing. The
  // failure recorded here does not stop the test; a caller must check for null before using the
  // result.
  QWidget* Control(const char* name) const {
    auto* widget = Hoofdscherm->TabSheet1->findChild<QWidget*>(QString::fromLatin1(name));
    if (!widget) ADD_FAILURE() << "no control " << name;
    return widget;
  }
  // Gives null both for a missing control and for one that is not a TTrackBar; qobject_cast
  // accepts the null that Control returns.
  TTrackBar* Bar(const char* name) const { return qobject_cast<TTrackBar*>(Control(name)); }

  TempProgramFolder folder_;
  // Declared after folder_ and so destroyed before it. Without an answer from the hook, a box
  // opened while the window is built would wait for a user.
  ScopedMessageDlgHook hook_{[](const MessageDlgRequest&) { return TModalResult::mrOk; }};
};

// One row of the layout table. left and top are relative to the control's parent, as pos() reports
// them.
struct Placement {
  const char* name;
  const char* text;  // nullptr for the track bars
  int left, top, width, height;
};

// GoogleTest finds this overload by the type's namespace and uses it to show the parameter,
// instead of dumping the bytes of the struct.
void PrintTo(const Placement& placement, std::ostream* os) { *os << placement.name; }

class SettingsLayoutTest : public SettingsControlsTest,
                           public ::testing::WithParamInterface<Placement> {};

TEST_P(SettingsLayoutTest, ControlStandsWhereItWasLaidOutAndShowsItsWholeText) {
  const Placement& expected = GetParam();
  QWidget* control = Control(expected.name);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->pos(), QPoint(expected.left, expected.top));
  EXPECT_EQ(control->height(), expected.height);
  if (qobject_cast<QLabel*>(control)) {
    // A label is as wide as laid out, or wider when this desktop's font draws its text wider; it
    // still ends left of the picture.
    EXPECT_GE(control->width(), expected.width);
    // right() is left plus width minus one: a label at 16 with width 239 ends at 254. This bounds
    // how far a wider font may stretch the label.
    EXPECT_LE(control->geometry().right(), Hoofdscherm->Image2->x());
  } else {
    EXPECT_EQ(control->width(), expected.width);
  }
  // A track bar has no text to compare, so its case ends here, before the check of the size hint.
  if (!expected.text) return;
  QString text;
  if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
  if (auto* box = qobject_cast<QCheckBox*>(control)) text = box->text();
  EXPECT_EQ(text, QString::fromUtf8(expected.text));
  // The whole text fits in the control, so none of it is cut off.
  EXPECT_LE(control->sizeHint().width(), control->width());
}

// The positions follow a pattern that helps when a row is changed: each track bar starts 22 below
// its label, and the check boxes are 23 apart (142, 165, 188, 211). The control's name becomes the
// last part of the test name, so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Page, SettingsLayoutTest,
    ::testing::Values(
        Placement{"Label1", "Interval informatie update Brello (minuten)", 16, 16, 239, 16},
        Placement{"BrelloUpdate", nullptr, 16, 38, 297, 30},
        Placement{"Label2", "Interval reclame update Brello (seconden)", 16, 72, 239, 16},
        Placement{"BrelloPubUpdate", nullptr, 16, 94, 297, 30},
        Placement{"AutoBrello", "Automatisch Brello opstarten na start programma", 16, 142, 299,
                  17},
        Placement{"EnkelReklame", "Enkel reclameberichten tonen", 16, 165, 299, 17},
        Placement{"NooitReklame", "Nooit reclameberichten tonen", 16, 188, 299, 17},
        Placement{"Internationaal", "Internationale berichten vertonen", 16, 211, 299, 17}),
    [](const auto& info) { return std::string(info.param.name); });

// Ties the two ways of reaching a control together: the other tests use the members and the object
// names side by side, which only works if both lead to the same widget.
TEST_F(SettingsControlsTest, MembersAreTheControlsOfThePage) {
  EXPECT_EQ(Hoofdscherm->Label1, Control("Label1"));
  EXPECT_EQ(Hoofdscherm->Label2, Control("Label2"));
  EXPECT_EQ(Hoofdscherm->BrelloUpdate, Control("BrelloUpdate"));
  EXPECT_EQ(Hoofdscherm->BrelloPubUpdate, Control("BrelloPubUpdate"));
  EXPECT_EQ(Hoofdscherm->AutoBrello, Control("AutoBrello"));
  EXPECT_EQ(Hoofdscherm->EnkelReklame, Control("EnkelReklame"));
  EXPECT_EQ(Hoofdscherm->NooitReklame, Control("NooitReklame"));
  EXPECT_EQ(Hoofdscherm->Internationaal, Control("Internationaal"));
}

// family() gives the family that was asked for, not the one the system substituted, so this also
// passes where Arial is not installed. pixelSize() would be -1 for a font set in points.
TEST_F(SettingsControlsTest, LabelsUseLargerArialThanTheWindow) {
  EXPECT_EQ(Hoofdscherm->font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(Hoofdscherm->font().pixelSize(), 11);
  for (QLabel* label : {Hoofdscherm->Label1, Hoofdscherm->Label2}) {
    EXPECT_EQ(label->font().family(), QStringLiteral("Arial")) << label->objectName().toStdString();
    EXPECT_EQ(label->font().pixelSize(), 13) << label->objectName().toStdString();
  }
  for (QCheckBox* box : {Hoofdscherm->AutoBrello, Hoofdscherm->EnkelReklame,
                         Hoofdscherm->NooitReklame, Hoofdscherm->Internationaal}) {
    EXPECT_EQ(box->font().family(), QStringLiteral("Arial")) << box->objectName().toStdString();
    EXPECT_EQ(box->font().pixelSize(), 11) << box->objectName().toStdString();
  }
}

TEST_F(SettingsControlsTest, WithoutASettingsFileTheDefaultsHold) {
  // Both defaults are also the lowest values of their bars, 1 and 15.
  EXPECT_EQ(Hoofdscherm->BrelloUpdate->value(), 1);
  EXPECT_EQ(Hoofdscherm->BrelloPubUpdate->value(), 15);
  EXPECT_FALSE(Hoofdscherm->AutoBrello->isChecked());
  EXPECT_FALSE(Hoofdscherm->EnkelReklame->isChecked());
  EXPECT_FALSE(Hoofdscherm->NooitReklame->isChecked());
  EXPECT_FALSE(Hoofdscherm->Internationaal->isChecked());
}

struct BarShape {
  const char* name;
  int minimum, maximum, tickInterval;
};

void PrintTo(const BarShape& shape, std::ostream* os) { *os << shape.name; }

class TrackBarShapeTest : public SettingsControlsTest,
                          public ::testing::WithParamInterface<BarShape> {};

// For the range 15 to 60 with a tick every 15, the ticks stand at 15, 30, 45 and 60, while the
// loop goes through all 46 values.
TEST_P(TrackBarShapeTest, WholeStepsOverItsRangeWithTicksBelow) {
  const BarShape& shape = GetParam();
  TTrackBar* bar = Bar(shape.name);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->orientation(), Qt::Horizontal);
  EXPECT_EQ(bar->minimum(), shape.minimum);
  EXPECT_EQ(bar->maximum(), shape.maximum);
  EXPECT_EQ(bar->singleStep(), 1);
  EXPECT_EQ(bar->pageStep(), 2);
  EXPECT_EQ(bar->tickPosition(), QSlider::TicksBelow);
  EXPECT_EQ(bar->tickInterval(), shape.tickInterval);
  // Every whole number of the range can be chosen, not only the ticked ones; none outside it.
  for (int value = shape.minimum; value <= shape.maximum; ++value) {
    bar->setValue(value);
    EXPECT_EQ(bar->value(), value);
  }
  bar->setValue(shape.maximum + 1);
  EXPECT_EQ(bar->value(), shape.maximum);
  // The bar stands at its maximum here, so ending at the minimum shows that a value outside the
  // range is moved to the nearest end and not ignored: 14 gives 15, not 60.
  bar->setValue(shape.minimum - 1);
  EXPECT_EQ(bar->value(), shape.minimum);
}

INSTANTIATE_TEST_SUITE_P(Page, TrackBarShapeTest,
                         ::testing::Values(BarShape{"BrelloUpdate", 1, 10, 1},
                                           BarShape{"BrelloPubUpdate", 15, 60, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sends the events straight to the widget and handles them before returning, so the window need
// not be shown, active or focused.
void PressKey(QWidget* widget, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

struct KeyCase {
  const char* bar;
  int start;
  Qt::Key key;
  int expected;
};

// start is written before std::hex and so stays decimal, while the key comes out in hexadecimal,
// the way Qt lists its key codes: Key_Right reads as 1000014.
void PrintTo(const KeyCase& key, std::ostream* os) {
  *os << key.bar << " from " << key.start << " key " << std::hex << key.key;
}

class TrackBarKeyTest : public SettingsControlsTest,
                        public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TrackBarKeyTest, ArrowKeysMoveOnePageKeysTwoWithinTheRange) {
  const KeyCase& key = GetParam();
  TTrackBar* bar = Bar(key.bar);
  ASSERT_NE(bar, nullptr);
  bar->setValue(key.start);
  PressKey(bar, key.key);
  EXPECT_EQ(bar->value(), key.expected);
  // Keys never show the dragging tip.
  EXPECT_TRUE(bar->CurrentTip().isEmpty());
}

// The steps are 1 for arrows and 2 for page keys, cut off at the range: 9 + 2 stops at 10, 2 - 2
// at 1, and 16 - 2 at 15. Up and Page Up raise the value. Bar names repeat in this table, so the
// cases go by their index instead of by name.
INSTANTIATE_TEST_SUITE_P(Keys, TrackBarKeyTest,
                         ::testing::Values(KeyCase{"BrelloUpdate", 5, Qt::Key_Right, 6},
                                           KeyCase{"BrelloUpdate", 5, Qt::Key_Left, 4},
                                           KeyCase{"BrelloUpdate", 5, Qt::Key_Up, 6},
                                           KeyCase{"BrelloUpdate", 5, Qt::Key_Down, 4},
                                           KeyCase{"BrelloUpdate", 5, Qt::Key_PageUp, 7},
                                           KeyCase{"BrelloUpdate", 5, Qt::Key_PageDown, 3},
                                           KeyCase{"BrelloUpdate", 10, Qt::Key_Right, 10},
                                           KeyCase{"BrelloUpdate", 9, Qt::Key_PageUp, 10},
                                           KeyCase{"BrelloUpdate", 1, Qt::Key_Left, 1},
                                           KeyCase{"BrelloUpdate", 2, Qt::Key_PageDown, 1},
                                           KeyCase{"BrelloUpdate", 5, Qt::Key_Home, 1},
                                           KeyCase{"BrelloUpdate", 5, Qt::Key_End, 10},
                                           KeyCase{"BrelloPubUpdate", 15, Qt::Key_Right, 16},
                                           KeyCase{"BrelloPubUpdate", 30, Qt::Key_Left, 29},
                                           KeyCase{"BrelloPubUpdate", 30, Qt::Key_PageUp, 32},
                                           KeyCase{"BrelloPubUpdate", 30, Qt::Key_PageDown, 28},
                                           KeyCase{"BrelloPubUpdate", 60, Qt::Key_PageUp, 60},
                                           KeyCase{"BrelloPubUpdate", 16, Qt::Key_PageDown, 15}));

TEST_F(SettingsControlsTest, TabOrderRunsDownTheCheckBoxesThenTheTrackBars) {
  // The controls the Tab key reaches, in the window's focus chain.
  std::vector<QString> order;
  // The focus chain is a ring, so the walk ends when it comes back to the window it started from.
  for (QWidget* widget = Hoofdscherm->nextInFocusChain(); widget != Hoofdscherm;
       widget = widget->nextInFocusChain()) {
    // The policy is a set of bits: StrongFocus, for one, contains TabFocus along with others, so
    // the bit is tested instead of comparing for equality. Widgets outside the page are in the
    // same chain and are skipped.
    if ((widget->focusPolicy() & Qt::TabFocus) && Hoofdscherm->TabSheet1->isAncestorOf(widget))
      order.push_back(widget->objectName());
  }
  // Tab order 0 to 5, and nothing else on the page: the update button is a speed button.
  EXPECT_THAT(order, ElementsAre("AutoBrello", "EnkelReklame", "NooitReklame", "Internationaal",
                                 "BrelloUpdate", "BrelloPubUpdate"));
}

TEST_F(SettingsControlsTest, UpdateButtonNeverTakesTheFocus) {
  // The application reports a focus widget only for an active window, so the window is shown and
  // activated, and the events are handled, before the focus is read.
  Hoofdscherm->show();
  Hoofdscherm->activateWindow();
  QCoreApplication::processEvents();
  EXPECT_EQ(Control("SpeedButton4")->focusPolicy(), Qt::NoFocus);
  // Tab from the last track bar comes round to the first check box, past the button.
  Hoofdscherm->BrelloPubUpdate->setFocus();
  // Makes sure the starting point holds; otherwise the Tab below would prove nothing about where
  // the focus goes from the last bar.
  ASSERT_EQ(QApplication::focusWidget(), Hoofdscherm->BrelloPubUpdate);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(Hoofdscherm->BrelloPubUpdate, &tab);
  EXPECT_EQ(QApplication::focusWidget(), Hoofdscherm->AutoBrello);
}

TEST_F(SettingsControlsTest, ShownWindowStartsWithFocusOnTheFirstCheckBox) {
  Hoofdscherm->show();
  Hoofdscherm->activateWindow();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), Hoofdscherm->AutoBrello);
}

TEST_F(SettingsControlsTest, OnlyInternationaalCarriesAHint) {
  EXPECT_EQ(Hoofdscherm->Internationaal->toolTip(),
            QStringLiteral("Koptekst ook vertalen naar de Engelse taal"));
  // The element type is spelled out because check boxes, track bars and labels have different
  // pointer types, from which a plain braced list could not deduce one.
  for (QWidget* other : std::vector<QWidget*>{Hoofdscherm->AutoBrello, Hoofdscherm->EnkelReklame,
                                              Hoofdscherm->NooitReklame, Hoofdscherm->BrelloUpdate,
                                              Hoofdscherm->BrelloPubUpdate, Hoofdscherm->Label1,
                                              Hoofdscherm->Label2})
    EXPECT_TRUE(other->toolTip().isEmpty()) << other->objectName().toStdString();
}

TEST_F(SettingsControlsTest, DraggingAThumbShowsItsValueUntilItIsLetGo) {
  TTrackBar* bar = Bar("BrelloPubUpdate");
  ASSERT_NE(bar, nullptr);
  bar->setValue(20);  // set from outside: no tip
  EXPECT_TRUE(bar->CurrentTip().isEmpty());

  // setSliderDown stands for pressing and releasing the thumb without a mouse. The same setValue
  // call that showed no tip before now shows one, so it is the held thumb that makes the
  // difference.
  bar->setSliderDown(true);
  bar->setValue(37);
  EXPECT_EQ(bar->CurrentTip(), QStringLiteral("37"));
  bar->setValue(38);
  EXPECT_EQ(bar->CurrentTip(), QStringLiteral("38"));
  bar->setSliderDown(false);
  EXPECT_TRUE(bar->CurrentTip().isEmpty());
  // Letting go clears the tip but keeps the last value dragged to.
  EXPECT_EQ(bar->value(), 38);
}

TEST_F(SettingsControlsTest, DraggingTipFollowsTheMinutesBarToo) {
  TTrackBar* bar = Bar("BrelloUpdate");
  ASSERT_NE(bar, nullptr);
  bar->setSliderDown(true);
  // The bar starts at its default of 1, so going to 10 is a real change of value while the thumb
  // is held.
  bar->setValue(10);
  EXPECT_EQ(bar->CurrentTip(), QStringLiteral("10"));
  bar->setSliderDown(false);
  EXPECT_TRUE(bar->CurrentTip().isEmpty());
}

// The display cycle reads the controls themselves, so a change shows at its very next reading.
TEST_F(SettingsControlsTest, CycleReadsTheControlsAsTheyAreNow) {
  // One const object serves both rounds of checks. If it copied the values when it was made, the
  // second round would still see 1 and 15.
  const HoofdschermCycleSettings settings;
  EXPECT_EQ(settings.BrelloUpdatePosition(), 1);
  EXPECT_EQ(settings.BrelloPubUpdatePosition(), 15);
  EXPECT_FALSE(settings.EnkelReklame());
  EXPECT_FALSE(settings.NooitReklame());
  EXPECT_FALSE(settings.Internationaal());

  Hoofdscherm->BrelloUpdate->setValue(4);
  Hoofdscherm->BrelloPubUpdate->setValue(33);
  Hoofdscherm->EnkelReklame->setChecked(true);
  Hoofdscherm->NooitReklame->setChecked(true);  // both may be on; the window keeps no rule
  Hoofdscherm->Internationaal->setChecked(true);
  EXPECT_EQ(settings.BrelloUpdatePosition(), 4);
  EXPECT_EQ(settings.BrelloPubUpdatePosition(), 33);
  EXPECT_TRUE(settings.EnkelReklame());
  EXPECT_TRUE(settings.NooitReklame());
  EXPECT_TRUE(settings.Internationaal());
  // NooitReklame was switched on after EnkelReklame, so this shows that the later box did not
  // clear the earlier one.
  EXPECT_TRUE(Hoofdscherm->EnkelReklame->isChecked());
}

// No setting has a handler of its own: changing one starts nothing.
TEST_F(SettingsControlsTest, ChangingASettingStartsNothing) {
  Hoofdscherm->AutoBrello->setChecked(true);
  Hoofdscherm->BrelloUpdate->setValue(3);
  // Gives anything a change might have posted to the event loop a chance to run, so that a delayed
  // start would be noticed as well as an immediate one.
  QCoreApplication::processEvents();
  EXPECT_FALSE(Hoofdscherm->Starter.isActive());
  EXPECT_FALSE(Hoofdscherm->isVisible());
}

}  // namespace
