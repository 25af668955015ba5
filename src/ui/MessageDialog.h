#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QWidget;

// Every message box of the program goes through MessageDlg: one place decides the Dutch captions,
// the button texts and the line breaks, and one hook lets tests answer boxes without a screen.

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Declared in the order the buttons are laid out; a button set is shown in this order whatever
// order the caller lists it in.
enum class TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose
};
using TMsgDlgButtons = std::vector<TMsgDlgBtn>;

inline const TMsgDlgButtons mbYesNo{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
inline const TMsgDlgButtons mbYesNoCancel{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo,
                                          TMsgDlgBtn::mbCancel};
inline const TMsgDlgButtons mbOKCancel{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,
                                               TMsgDlgBtn::mbIgnore};

enum class TModalResult {
  mrNone,
  mrOk,
  mrCancel,
  mrAbort,
  mrRetry,
  mrIgnore,
  mrYes,
  mrNo,
  mrAll,
  mrNoToAll,
  mrYesToAll,
  mrClose,
  mrHelp
};

// Everything a box will show, worked out before any widget exists.
struct MessageDlgRequest {
  QString caption;
  QString text;  // line breaks already converted
  TMsgDlgType type = TMsgDlgType::mtInformation;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  TMsgDlgButtons buttons;   // in layout order, no duplicates, never empty
  QStringList buttonTexts;  // one per button
  TMsgDlgBtn defaultButton = TMsgDlgBtn::mbOK;
  bool hasEscapeButton = false;  // Escape and the close button of the caption bar answer it
  TMsgDlgBtn escapeButton = TMsgDlgBtn::mbCancel;
};

QString MessageDlgCaption(TMsgDlgType type);
QString MessageDlgButtonText(TMsgDlgBtn button);
TModalResult MessageDlgButtonResult(TMsgDlgBtn button);

// "\r\n" and a lone "\r" both become "\n".
QString ConvertMessageLineBreaks(const QString& text);

MessageDlgRequest MakeMessageDlgRequest(const QString& message, TMsgDlgType type,
                                        const TMsgDlgButtons& buttons,
                                        const QString& captionOverride = {});

// The real box for a request, not yet shown. Each button carries its modal result; read it back
// with MessageBoxResult once the box has been answered.
std::unique_ptr<QMessageBox> BuildMessageBox(const MessageDlgRequest& request,
                                             QWidget* parent = nullptr);
TModalResult MessageBoxResult(const QMessageBox& box);

// Shows a modal box and returns the button chosen; closing the box without a button that means
// something else gives mrCancel.
TModalResult MessageDlg(const QString& message, TMsgDlgType type, const TMsgDlgButtons& buttons,
                        QWidget* parent = nullptr, const QString& captionOverride = {});

// Shows the modal box of a request as MessageDlg does. opened receives the real box just before
// it waits for an answer, so that the caller can change its text or close it meanwhile; it is not
// called while a test hook answers instead.
TModalResult ShowMessageDlgRequest(const MessageDlgRequest& request, QWidget* parent,
                                   const std::function<void(QMessageBox&)>& opened);

// While a hook is set no box is shown: the hook receives the request and its answer is returned.
// Pass an empty function to go back to real boxes. Returns the hook that was set before.
using MessageDlgHook = std::function<TModalResult(const MessageDlgRequest&)>;
MessageDlgHook SetMessageDlgHookForTesting(MessageDlgHook hook);

// Sets a hook for the lifetime of the object and puts the previous one back afterwards.
class ScopedMessageDlgHook {
 public:
  explicit ScopedMessageDlgHook(MessageDlgHook hook);
  ~ScopedMessageDlgHook();
  ScopedMessageDlgHook(const ScopedMessageDlgHook&) = delete;
  ScopedMessageDlgHook& operator=(const ScopedMessageDlgHook&) = delete;

 private:
  MessageDlgHook previous_;
};
