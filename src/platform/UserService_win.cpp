#include "platform/UserService.h"

// Windows has no user service manager: the program runs as it was started (the Start menu, the
// start at log-on), never as a service, so CurrentUnit() is always empty and the requests below,
// which only a program run as a service makes, are refused with the reason.
namespace {

bool NoService(QString* error) {
  if (error != nullptr) *error = QStringLiteral("there is no user service on Windows");
  return false;
}

}  // namespace

namespace UserService {

bool IsUnitName(const QString& unit) {
  Q_UNUSED(unit);
  return false;
}

QString CurrentUnit() { return QString(); }

bool StartOutside(const QString& program, const QStringList& arguments,
                  const QString& workingFolder, const QString& serviceUnit, QString* error) {
  Q_UNUSED(program);
  Q_UNUSED(arguments);
  Q_UNUSED(workingFolder);
  Q_UNUSED(serviceUnit);
  return NoService(error);
}

bool Start(const QString& unit, int timeoutMs, QString* error) {
  Q_UNUSED(unit);
  Q_UNUSED(timeoutMs);
  return NoService(error);
}

bool Stop(const QString& unit, int timeoutMs, QString* error) {
  Q_UNUSED(unit);
  Q_UNUSED(timeoutMs);
  return NoService(error);
}

qint64 MainProcessId(const QString& unit) {
  Q_UNUSED(unit);
  return 0;
}

}  // namespace UserService
