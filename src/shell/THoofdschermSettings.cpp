// The six settings on the page "Instellingen": four check boxes and two track bars. The controls
// are the settings; the display cycle and the start-up timer read them when they need a value.
#include <QCheckBox>
#include <QLabel>

#include "shell/THoofdscherm.h"
#include "shell/TTrackBar.h"

namespace {
QFont arialOfHeight(int pixels) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixels);
  return font;
}

QLabel* makeLabel(QWidget* page, const char* name, const char* text, int top) {
  auto* label = new QLabel(QString::fromUtf8(text), page);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(16, top, 239, 16);
  label->setFont(arialOfHeight(13));
  // The label grows with its text, so a font wider than the one it was laid out for never
  // clips it.
  label->resize(qMax(239, label->sizeHint().width()), 16);
  return label;
}

QCheckBox* makeCheckBox(QWidget* page, const char* name, const char* text, int top) {
  auto* box = new QCheckBox(QString::fromUtf8(text), page);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(16, top, 299, 17);
  return box;
}
}  // namespace

void THoofdscherm::CreateSettingsControls(QWidget* page) {
  // Tab order: the check boxes from top to bottom, then the two track bars. They are created in
  // that order because Qt 6.4's setTabOrder cannot move a widget behind the last one of the
  // window's focus chain; the calls below keep the order should more controls come first.
  AutoBrello =
      makeCheckBox(page, "AutoBrello", "Automatisch Brello opstarten na start programma", 142);
  EnkelReklame = makeCheckBox(page, "EnkelReklame", "Enkel reclameberichten tonen", 165);
  NooitReklame = makeCheckBox(page, "NooitReklame", "Nooit reclameberichten tonen", 188);
  Internationaal = makeCheckBox(page, "Internationaal", "Internationale berichten vertonen", 211);
  Internationaal->setToolTip(QStringLiteral("Koptekst ook vertalen naar de Engelse taal"));

  Label1 = makeLabel(page, "Label1", "Interval informatie update Brello (minuten)", 16);
  auto* rideInterval = new TTrackBar(1, 10, 1, page);
  rideInterval->setObjectName(QStringLiteral("BrelloUpdate"));
  rideInterval->setGeometry(16, 38, 297, 30);
  BrelloUpdate = rideInterval;

  Label2 = makeLabel(page, "Label2", "Interval reclame update Brello (seconden)", 72);
  auto* pageInterval = new TTrackBar(15, 60, 15, page);
  pageInterval->setObjectName(QStringLiteral("BrelloPubUpdate"));
  pageInterval->setGeometry(16, 94, 297, 30);
  BrelloPubUpdate = pageInterval;

  QWidget::setTabOrder(AutoBrello, EnkelReklame);
  QWidget::setTabOrder(EnkelReklame, NooitReklame);
  QWidget::setTabOrder(NooitReklame, Internationaal);
  QWidget::setTabOrder(Internationaal, BrelloUpdate);
  QWidget::setTabOrder(BrelloUpdate, BrelloPubUpdate);
}
