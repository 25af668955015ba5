/*
 * Starts a program apart from this one, watches for its early end, checks whether a process id is
 * in use, and swaps this process for another program image. Start() leaves the child's id in pid_,
 * and EndedWithin() polls that id and resets it once the child has been collected. On Linux this
 * goes through posix_spawn, waitpid and execv; elsewhere Start() falls back on QProcess, and the
 * watching and replacing report false.
 */
#include "platform/DetachedProgram.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <vector>

#include "platform/ErrnoText.h"
#include "platform/SafeFileIO.h"

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace {
bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}
}  // namespace

bool DetachedProgram::Start(const QString& program, const QStringList& arguments,
                            const QString& workingFolder, QString* error) {
  // Cleared first, so that after a failed start EndedWithin() does not go on watching a program
  // started earlier.
  pid_ = -1;
#ifdef Q_OS_LINUX
  const QByteArray path = QFile::encodeName(program);
  const QByteArray folder = QFile::encodeName(workingFolder);
  QList<QByteArray> encoded{path};
  for (const QString& argument : arguments) encoded.append(QFile::encodeName(argument));
  // These pointers lead into the byte arrays of `encoded`, which must stay alive and unchanged
  // until posix_spawn returns. The first is the program's own path, and a null pointer ends the
  // list.
  std::vector<char*> argv;
  for (QByteArray& argument : encoded) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
  // A session of its own: the program does not share the starter's terminal or process group.
  // Signal mask and handlers start clean whatever the starter had set.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int result =
      posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself instead of setting errno.
  if (result != 0) return Fail(error, ErrnoText(result));
  pid_ = pid;
  return true;
#else
  if (!QProcess::startDetached(program, arguments, workingFolder, &pid_))
    return Fail(error, QStringLiteral("the program could not be started"));
  return true;
#endif
}

bool DetachedProgram::EndedWithin(int timeoutMs, QString* exitText) {
#ifdef Q_OS_LINUX
  if (pid_ <= 0) return false;
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    int status = 0;
    // WNOHANG makes this a poll. It comes before the deadline check, so a timeout of 0 still looks
    // once; with 120 ms the looks fall at about 0, 50, 100 and 150 ms, and the last one gives up.
    const pid_t ended = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (ended == static_cast<pid_t>(pid_)) {
      if (exitText != nullptr) {
        *exitText = WIFEXITED(status) ? QStringLiteral("exit status %1").arg(WEXITSTATUS(status))
                    : WIFSIGNALED(status) ? QStringLiteral("signal %1").arg(WTERMSIG(status))
                                          : QStringLiteral("unknown status");
      }
      // waitpid has collected the child, so the system may give its id to another process; it must
      // not be waited for again.
      pid_ = -1;
      return true;
    }
    if (ended < 0) return false;
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
#else
  Q_UNUSED(timeoutMs);
  Q_UNUSED(exitText);
  return false;
#endif
}

bool ProcessRuns(qint64 pid) {
  // 0 and -1 would ask about whole process groups.
  if (pid <= 0) return false;
#ifdef Q_OS_UNIX
  // Signal 0 only checks; EPERM means the process is there but not ours.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#else
  return true;
#endif
}

bool ReplaceThisProcess(const QString& programFile, QString* error) {
#ifdef Q_OS_LINUX
  QByteArray commandLine;
  ReadRegularFile(QStringLiteral("/proc/self/cmdline"), &commandLine);
  QList<QByteArray> arguments = commandLine.split('\0');
  // Each argument ends in a NUL, so "a\0-b\0" splits into "a", "-b" and an empty piece. Only that
  // one piece goes, which keeps a last argument that is itself empty.
  if (!arguments.isEmpty() && arguments.last().isEmpty()) arguments.removeLast();
  const QByteArray program = QFile::encodeName(programFile);
  // With nothing read, the new program still gets its own path as argv[0].
  if (arguments.isEmpty()) arguments.append(program);
  std::vector<char*> argv;
  for (QByteArray& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(program.constData(), argv.data());
  return Fail(error, ErrnoText(errno));
#else
  Q_UNUSED(programFile);
  return Fail(error, QStringLiteral("not supported on this system"));
#endif
}
