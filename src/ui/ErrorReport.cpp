#include "ui/ErrorReport.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <exception>

#include "common/KorvelError.h"
#include "ui/KorvelApplication.h"
#include "ui/MessageDialog.h"

QString AddTerminatingFullStop(const QString& message) {
  if (message.isEmpty() || message.back() <= QLatin1Char('.')) return message;
  return message + QLatin1Char('.');
}

namespace {

// The one error box: asked for (its opening waits for the failing event to end), open, or none.
struct ErrorBox {
  enum class Phase { None, Waiting, Open };
  Phase phase = Phase::None;
  QString message;        // the newest message
  int earlier = 0;        // messages it replaced since the box was asked for
  QSet<QString> failing;  // sources whose failure has not gone yet
  bool unnamed = false;   // a failure without a source came: only OK closes the box
  QPointer<QMessageBox> shown;

  void Start(const QString& text, const QString& source, Phase next) {
    *this = ErrorBox{};
    phase = next;
    message = text;
    Count(source);
  }
  void Add(const QString& text, const QString& source) {
    if (text != message) ++earlier;
    message = text;
    Count(source);
    if (shown) shown->setText(ConvertMessageLineBreaks(Text()));
  }
  void Count(const QString& source) {
    if (source.isEmpty())
      unnamed = true;
    else
      failing.insert(source);
  }
  bool AllGone() const { return !unnamed && failing.isEmpty(); }

  QString Text() const {
    QString text = AddTerminatingFullStop(message);
    if (earlier == 1)
      text += QStringLiteral("\n\n(1 eerdere melding sinds dit venster openging)");
    else if (earlier > 1)
      text += QStringLiteral("\n\n(%1 eerdere meldingen sinds dit venster openging)").arg(earlier);
    return text;
  }
};

ErrorBox& Box() {
  static ErrorBox box;
  return box;
}

void OpenBox() {
  ErrorBox& box = Box();
  box.phase = ErrorBox::Phase::Open;
  // Whatever happens while the box waits, or if showing it fails, the next failure starts anew.
  struct Closed {
    ~Closed() { Box() = ErrorBox{}; }
  } closed;
  const MessageDlgRequest request = MakeMessageDlgRequest(
      box.Text(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, KorvelApplication::Title());
  ShowMessageDlgRequest(request, nullptr, [](QMessageBox& shown) { Box().shown = &shown; });
}

}  // namespace

void ShowException(const QString& message, const QString& source) {
  ErrorBox& box = Box();
  switch (box.phase) {
    case ErrorBox::Phase::Open:
      box.Add(message, source);
      return;
    case ErrorBox::Phase::Waiting:
      box.Add(message, source);
      break;
    case ErrorBox::Phase::None:
      box.Start(message, source, ErrorBox::Phase::Open);
      break;
  }
  OpenBox();
}

void QueueException(const QString& message, const QString& source) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    ShowException(message, source);
    return;
  }
  ErrorBox& box = Box();
  if (box.phase != ErrorBox::Phase::None) {
    box.Add(message, source);
    return;
  }
  box.Start(message, source, ErrorBox::Phase::Waiting);
  QMetaObject::invokeMethod(
      app,
      [] {
        // Opened meanwhile, or its failures have gone before it could open.
        if (Box().phase == ErrorBox::Phase::Waiting) OpenBox();
      },
      Qt::QueuedConnection);
}

void ReportFailureGone(const QString& source) {
  ErrorBox& box = Box();
  if (box.phase == ErrorBox::Phase::None || source.isEmpty()) return;
  box.failing.remove(source);
  if (!box.AllGone()) return;
  if (box.phase == ErrorBox::Phase::Waiting) {
    box = ErrorBox{};
  } else if (box.shown) {
    box.shown->done(QMessageBox::Cancel);
  }
}

void ReportCurrentException() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return;
  QString message;
  QString source;
  try {
    std::rethrow_exception(current);
  } catch (const KorvelError& error) {
    message = error.message();
    source = error.source();
  } catch (const std::exception& error) {
    message = QString::fromUtf8(error.what());
  } catch (...) {
    message = QStringLiteral("Onbekende fout");
  }
  QueueException(message, source);
}
