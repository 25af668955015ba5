/*
 * Turns a message, a type and a set of buttons into a modal box and the chosen button into a
 * result. The work goes in two stages: a plain request is settled first, with captions, texts,
 * default and escape button, and only then is a widget built from it. Between the two stages an
 * installed hook can take the request and answer in place of the box. Each button carries its
 * result as a property, which is read back after the box closes.
 */
#include "ui/MessageDialog.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "ui/KorvelApplication.h"

namespace {

// The static is created on first use, so it is ready even for a caller that runs during static
// initialisation. It starts empty, which means real boxes.
MessageDlgHook& Hook() {
  static MessageDlgHook hook;
  return hook;
}

// BuildMessageBox writes this property and MessageBoxResult reads it, so both must use the same
// name.
const char kResultProperty[] = "korvelModalResult";

// Tells Qt what kind of button it is dealing with. Several buttons share a role, such as mbYes and
// mbAll, so the role cannot tell which one was chosen; the property does that. The switch has no
// default, so a compiler can warn when the enum gains a value.
QMessageBox::ButtonRole RoleOf(TMsgDlgBtn button) {
  switch (button) {
    case TMsgDlgBtn::mbYes:
    case TMsgDlgBtn::mbAll:
    case TMsgDlgBtn::mbYesToAll:
      return QMessageBox::YesRole;
    case TMsgDlgBtn::mbNo:
    case TMsgDlgBtn::mbNoToAll:
      return QMessageBox::NoRole;
    case TMsgDlgBtn::mbOK:
    case TMsgDlgBtn::mbRetry:
    case TMsgDlgBtn::mbIgnore:
      return QMessageBox::AcceptRole;
    case TMsgDlgBtn::mbCancel:
    case TMsgDlgBtn::mbAbort:
    case TMsgDlgBtn::mbClose:
      return QMessageBox::RejectRole;
    case TMsgDlgBtn::mbHelp:
      return QMessageBox::HelpRole;
  }
  return QMessageBox::ActionRole;
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return QMessageBox::Warning;
    case TMsgDlgType::mtError:
      return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
      return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
      return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
      return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

bool Contains(const TMsgDlgButtons& buttons, TMsgDlgBtn button) {
  return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

}  // namespace

QString MessageDlgCaption(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return QStringLiteral("Korvel\u00AE waarschuwing");
    case TMsgDlgType::mtError:
      return QStringLiteral("Korvel\u00AE fout");
    case TMsgDlgType::mtInformation:
      return QStringLiteral("Korvel\u00AE informatie");
    case TMsgDlgType::mtConfirmation:
      return QStringLiteral("Korvel\u00AE bevestiging");
    case TMsgDlgType::mtCustom:
      break;
  }
  // Reached by mtCustom, which has no caption of its own, and by values outside the enum.
  return KorvelApplication::Title();
}

// The letter after & becomes the button's Alt shortcut. "N&ee op alles" uses the E and so does not
// clash with "&Nee" when both are shown.
QString MessageDlgButtonText(TMsgDlgBtn button) {
  switch (button) {
    case TMsgDlgBtn::mbYes:
      return QStringLiteral("&Ja");
    case TMsgDlgBtn::mbNo:
      return QStringLiteral("&Nee");
    case TMsgDlgBtn::mbOK:
      return QStringLiteral("OK");
    case TMsgDlgBtn::mbCancel:
      return QStringLiteral("Cancel");
    case TMsgDlgBtn::mbAbort:
      return QStringLiteral("&Afbreken");
    case TMsgDlgBtn::mbRetry:
      return QStringLiteral("&Herhaal");
    case TMsgDlgBtn::mbIgnore:
      return QStringLiteral("&Negeer");
    case TMsgDlgBtn::mbAll:
      return QStringLiteral("&Alles");
    case TMsgDlgBtn::mbNoToAll:
      return QStringLiteral("N&ee op alles");
    case TMsgDlgBtn::mbYesToAll:
      return QStringLiteral("Ja op &alles");
    case TMsgDlgBtn::mbHelp:
      return QStringLiteral("&Help");
    case TMsgDlgBtn::mbClose:
      return QStringLiteral("&Sluiten");
  }
  return {};
}

TModalResult MessageDlgButtonResult(TMsgDlgBtn button) {
  switch (button) {
    case TMsgDlgBtn::mbYes:
      return TModalResult::mrYes;
    case TMsgDlgBtn::mbNo:
      return TModalResult::mrNo;
    case TMsgDlgBtn::mbOK:
      return TModalResult::mrOk;
    case TMsgDlgBtn::mbCancel:
      return TModalResult::mrCancel;
    case TMsgDlgBtn::mbAbort:
      return TModalResult::mrAbort;
    case TMsgDlgBtn::mbRetry:
      return TModalResult::mrRetry;
    case TMsgDlgBtn::mbIgnore:
      return TModalResult::mrIgnore;
    case TMsgDlgBtn::mbAll:
      return TModalResult::mrAll;
    case TMsgDlgBtn::mbNoToAll:
      return TModalResult::mrNoToAll;
    case TMsgDlgBtn::mbYesToAll:
      return TModalResult::mrYesToAll;
    case TMsgDlgBtn::mbHelp:
      return TModalResult::mrHelp;
    case TMsgDlgBtn::mbClose:
      return TModalResult::mrClose;
  }
  return TModalResult::mrNone;
}

QString ConvertMessageLineBreaks(const QString& text) {
  QString result = text;
  // Pairs must go first. If lone "\r" were replaced first, "a\r\nb" would become "a\n\nb", with an
  // empty line too many. Text already converted passes through unchanged.
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

MessageDlgRequest MakeMessageDlgRequest(const QString& message, TMsgDlgType type,
                                        const TMsgDlgButtons& buttons,
                                        const QString& captionOverride) {
  MessageDlgRequest request;
  request.caption = captionOverride.isEmpty() ? MessageDlgCaption(type) : captionOverride;
  request.text = ConvertMessageLineBreaks(message);
  request.type = type;
  request.icon = IconOf(type);

  // A button set has no order and no repeats; a box without buttons could not be closed.
  request.buttons = buttons;
  // Sorting follows the declaration order of the enum and is needed before unique, which removes
  // only neighbouring repeats: No, Yes, No becomes Yes, No, No and then Yes, No.
  std::sort(request.buttons.begin(), request.buttons.end());
  request.buttons.erase(std::unique(request.buttons.begin(), request.buttons.end()),
                        request.buttons.end());
  if (request.buttons.empty()) request.buttons.push_back(TMsgDlgBtn::mbOK);
  // Built after sorting, so that each text has the same index as its button.
  for (TMsgDlgBtn button : request.buttons) request.buttonTexts << MessageDlgButtonText(button);

  const TMsgDlgButtons& set = request.buttons;
  // The default is OK, else Yes, else Retry, else the first button: Abort, Retry, Ignore gives
  // Retry. Taking the first is possible because the set has at least one button by now.
  if (Contains(set, TMsgDlgBtn::mbOK)) {
    request.defaultButton = TMsgDlgBtn::mbOK;
  } else if (Contains(set, TMsgDlgBtn::mbYes)) {
    request.defaultButton = TMsgDlgBtn::mbYes;
  } else if (Contains(set, TMsgDlgBtn::mbRetry)) {
    request.defaultButton = TMsgDlgBtn::mbRetry;
  } else {
    request.defaultButton = set.front();
  }
  // Escape prefers Cancel, then No, then OK, so Yes and No gives No, and a lone OK answers Escape
  // itself. If none is present the flag stays false, and escapeButton then holds just its initial
  // value.
  for (TMsgDlgBtn candidate : {TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbOK}) {
    if (Contains(set, candidate)) {
      request.hasEscapeButton = true;
      request.escapeButton = candidate;
      break;
    }
  }
  return request;
}

// With a parent the box has two owners, the returned pointer and the parent. Deleting the box
// first is fine, as it then leaves its parent; if the parent goes first, the caller must release
// the pointer without deleting.
std::unique_ptr<QMessageBox> BuildMessageBox(const MessageDlgRequest& request, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(request.caption);
  box->setIcon(request.icon);
  // Messages often quote file names and server answers; they must never be read as markup.
  box->setTextFormat(Qt::PlainText);
  box->setText(request.text);
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    const TMsgDlgBtn kind = request.buttons[i];
    QPushButton* button =
        box->addButton(request.buttonTexts.value(static_cast<int>(i)), RoleOf(kind));
    // Stored as an int, which a QVariant holds without the enum being registered with Qt.
    button->setProperty(kResultProperty, static_cast<int>(MessageDlgButtonResult(kind)));
    if (kind == request.defaultButton) box->setDefaultButton(button);
    // Without this call Qt picks an escape button by its own rules, which accept a single button
    // with the reject role. For Abort, Retry, Ignore that is Abort.
    if (request.hasEscapeButton && kind == request.escapeButton) box->setEscapeButton(button);
  }
  return box;
}

TModalResult MessageBoxResult(const QMessageBox& box) {
  const QAbstractButton* clicked = box.clickedButton();
  // There is no clicked button when the program closes the box itself, as ReportFailureGone does
  // with done(). That counts as Cancel, and so does a button without the property.
  if (clicked == nullptr) return TModalResult::mrCancel;
  const QVariant result = clicked->property(kResultProperty);
  return result.isValid() ? static_cast<TModalResult>(result.toInt()) : TModalResult::mrCancel;
}

TModalResult MessageDlg(const QString& message, TMsgDlgType type, const TMsgDlgButtons& buttons,
                        QWidget* parent, const QString& captionOverride) {
  return ShowMessageDlgRequest(MakeMessageDlgRequest(message, type, buttons, captionOverride),
                               parent, {});
}

TModalResult ShowMessageDlgRequest(const MessageDlgRequest& request, QWidget* parent,
                                   const std::function<void(QMessageBox&)>& opened) {
  // A copy, so that a hook that replaces itself while it runs stays alive until it returns.
  const MessageDlgHook hook = Hook();
  if (hook) return hook(request);

  std::unique_ptr<QMessageBox> box = BuildMessageBox(request, parent);
  // The parent may be destroyed while the box waits (the program can be told to end meanwhile);
  // it then takes the box with it.
  const QPointer<QMessageBox> alive(box.get());
  // The reference is good only while the box exists, so a callback that keeps it needs a guarded
  // pointer, as the error report uses.
  if (opened) opened(*box);
  // exec runs a nested event loop: timers and other events go on, and may change or close this
  // box, or destroy its parent, before the call returns.
  box->exec();
  // The box is already deleted here, so the pointer is released without a delete; otherwise it
  // would be deleted a second time.
  if (alive.isNull()) {
    (void)box.release();
    return TModalResult::mrCancel;
  }
  return MessageBoxResult(*box);
}

MessageDlgHook SetMessageDlgHookForTesting(MessageDlgHook hook) {
  return std::exchange(Hook(), std::move(hook));
}

// Scopes must end in the reverse order of their creation, as each one restores the hook it found:
// an inner scope puts back the outer hook, and the outer one whatever came before.
ScopedMessageDlgHook::ScopedMessageDlgHook(MessageDlgHook hook)
    : previous_(SetMessageDlgHookForTesting(std::move(hook))) {}

ScopedMessageDlgHook::~ScopedMessageDlgHook() { SetMessageDlgHookForTesting(std::move(previous_)); }
