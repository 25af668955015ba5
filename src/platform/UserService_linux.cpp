/*
 * Turns each request into one or two runs of systemctl or systemd-run against the user's own
 * service manager. RunTool starts the tool, blocks the calling thread until it ends or its time is
 * up, and turns its exit status into the result. Start, Stop and MainProcessId pass the unit
 * through IsUnitName before it reaches a command line. Nothing is remembered between calls, so
 * each answer is what systemd says at that moment.
 */
#include "platform/UserService.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

constexpr int kQuickRequestMs = 15000;

// Runs a systemd tool and waits for it; false with what it said when it failed.
bool RunTool(const QString& tool, const QStringList& arguments, int timeoutMs, QString* output,
             QString* error) {
  const QString path = QStandardPaths::findExecutable(tool);
  if (path.isEmpty()) {
    if (error != nullptr) *error = tool + QStringLiteral(" is not installed");
    return false;
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(path, arguments);
  // The limits add up: with a timeoutMs of 15000, a call can take 15 seconds to start the tool, 15
  // to wait for it and 15 more after a kill.
  if (!process.waitForStarted(kQuickRequestMs)) {
    if (error != nullptr) *error = tool + QStringLiteral(": ") + process.errorString();
    return false;
  }
  if (!process.waitForFinished(timeoutMs)) {
    // This ends only the tool; a job it has already handed to systemd may still go on. The second
    // wait lets the killed process be collected before its QProcess is destroyed.
    process.kill();
    process.waitForFinished(kQuickRequestMs);
    if (error != nullptr) *error = tool + QStringLiteral(" did not answer in time");
    return false;
  }
  // Filled in even when the tool then counts as failed, so callers must look at the result first.
  if (output != nullptr) *output = QString::fromLocal8Bit(process.readAllStandardOutput());
  // The exit code means something only after a normal exit, so a crashed tool is caught by its
  // exit status.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    if (error != nullptr) {
      const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
      *error = QStringLiteral("%1 failed (status %2)%3")
                   .arg(tool)
                   .arg(process.exitCode())
                   .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said);
    }
    return false;
  }
  return true;
}

}  // namespace

namespace UserService {

bool IsUnitName(const QString& unit) {
  // \z matches only at the very end, where $ would also let a trailing newline through. The part
  // before ".service" has 1 to 200 characters.
  static const QRegularExpression pattern(
      QStringLiteral(R"(\A[A-Za-z0-9_.@\\:-]{1,200}\.service\z)"));
  // The pattern alone would accept "-a.service", which a tool could read as an option.
  return pattern.match(unit).hasMatch() && !unit.startsWith(u'-');
}

QString CurrentUnit() {
  const QString unit = qEnvironmentVariable(kEnvironmentVariable);
  return IsUnitName(unit) ? unit : QString();
}

bool StartOutside(const QString& program, const QStringList& arguments,
                  const QString& workingFolder, const QString& serviceUnit, QString* error) {
  // A name of its own for each run, so the journal tells the updates apart.
  const QString name =
      QStringLiteral("korvel-tv-update-%1")
          .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
  // --collect makes systemd forget the unit even if it failed. Without --wait, the tool does not
  // stay until the program ends, so success here says nothing about how the program fares.
  QStringList command = {
      QStringLiteral("--user"),
      QStringLiteral("--quiet"),
      QStringLiteral("--collect"),
      QStringLiteral("--unit=") + name,
      QStringLiteral("--working-directory=") + workingFolder,
      QStringLiteral("--setenv=%1=%2").arg(QString::fromLatin1(kEnvironmentVariable), serviceUnit)};
  // Everything after "--" is the program and its arguments, never options of systemd-run.
  command.append(QStringLiteral("--"));
  command.append(program);
  command.append(arguments);
  return RunTool(QStringLiteral("systemd-run"), command, kQuickRequestMs, nullptr, error);
}

bool Start(const QString& unit, int timeoutMs, QString* error) {
  if (!IsUnitName(unit)) {
    if (error != nullptr) *error = QStringLiteral("not a service name: ") + unit;
    return false;
  }
  // A service given up after too many quick ends would refuse the start.
  RunTool(QStringLiteral("systemctl"),
          {QStringLiteral("--user"), QStringLiteral("reset-failed"), QStringLiteral("--"), unit},
          kQuickRequestMs, nullptr, nullptr);
  // Only this run decides the result. The one before may fail without harm, for instance for a
  // unit systemd has not loaded, but its time comes on top of timeoutMs.
  return RunTool(QStringLiteral("systemctl"),
                 {QStringLiteral("--user"), QStringLiteral("start"), QStringLiteral("--"), unit},
                 timeoutMs, nullptr, error);
}

bool Stop(const QString& unit, int timeoutMs, QString* error) {
  if (!IsUnitName(unit)) {
    if (error != nullptr) *error = QStringLiteral("not a service name: ") + unit;
    return false;
  }
  return RunTool(QStringLiteral("systemctl"),
                 {QStringLiteral("--user"), QStringLiteral("stop"), QStringLiteral("--"), unit},
                 timeoutMs, nullptr, error);
}

// A refused name, a failed request and a service that is not running all give 0, so 0 does not
// prove that the service has ended.
qint64 MainProcessId(const QString& unit) {
  if (!IsUnitName(unit)) return 0;
  QString output;
  if (!RunTool(QStringLiteral("systemctl"),
               {QStringLiteral("--user"), QStringLiteral("show"), QStringLiteral("--value"),
                QStringLiteral("--property=MainPID"), QStringLiteral("--"), unit},
               kQuickRequestMs, &output, nullptr))
    return 0;
  bool ok = false;
  const qint64 pid = output.trimmed().toLongLong(&ok);
  // With --value the tool prints the bare number: "1234\n" gives 1234, while "0\n" or an empty
  // answer gives 0.
  return ok && pid > 0 ? pid : 0;
}

// Succeeds at once and leaves error untouched.
bool StopFolderWatcher(int timeoutMs, QString* error) {
  Q_UNUSED(timeoutMs);
  Q_UNUSED(error);
  return true;
}

}  // namespace UserService
