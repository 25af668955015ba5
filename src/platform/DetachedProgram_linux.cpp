/*
 * Starts a program as a child in a session of its own, polls for its end, and can replace or kill
 * the running process. Start stores the child's id in pid_, which EndedWithin needs to collect the
 * exit status; once that is collected, pid_ is -1 and further calls return false until the next
 * Start.
 */
#include "platform/DetachedProgram.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/ErrnoText.h"
#include "platform/SafeFileIO.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}
}  // namespace

bool DetachedProgram::Start(const QString& program, const QStringList& arguments,
                            const QString& workingFolder, QString* error) {
  pid_ = -1;
  const QByteArray path = QFile::encodeName(program);
  const QByteArray folder = QFile::encodeName(workingFolder);
  QList<QByteArray> encoded{path};
  for (const QString& argument : arguments) encoded.append(QFile::encodeName(argument));
  // The pointers lead into the buffers of encoded, which must stay alive and unchanged until
  // posix_spawn returns.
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
  // posix_spawn returns its error number rather than setting errno.
  if (result != 0) return Fail(error, ErrnoText(result));
  pid_ = pid;
  return true;
}

// Looks every 50 ms without blocking in waitpid: a timeout of 120 looks at about 0, 50, 100 and
// 150 ms, one of 0 looks once. False means still running at the deadline, or that waitpid failed.
bool DetachedProgram::EndedWithin(int timeoutMs, QString* exitText) {
  if (pid_ <= 0) return false;
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (ended == static_cast<pid_t>(pid_)) {
      if (exitText != nullptr) {
        *exitText = WIFEXITED(status) ? QStringLiteral("exit status %1").arg(WEXITSTATUS(status))
                    : WIFSIGNALED(status) ? QStringLiteral("signal %1").arg(WTERMSIG(status))
                                          : QStringLiteral("unknown status");
      }
      // The child is reaped now, so the system may give its id to another process.
      pid_ = -1;
      return true;
    }
    if (ended < 0) return false;
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
}

bool ProcessRuns(qint64 pid) {
  // 0 and -1 would ask about whole process groups.
  if (pid <= 0) return false;
  // Signal 0 only checks; EPERM means the process is there but not ours.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool ReplaceThisProcess(const QString& programFile, QString* error) {
  QByteArray commandLine;
  ReadRegularFile(QStringLiteral("/proc/self/cmdline"), &commandLine);
  QList<QByteArray> arguments = commandLine.split('\0');
  // Each argument ends in a zero byte, so two arguments split into three pieces; only that last
  // empty piece goes.
  if (!arguments.isEmpty() && arguments.last().isEmpty()) arguments.removeLast();
  const QByteArray program = QFile::encodeName(programFile);
  // Without a readable command line the new program still gets its own path as argv[0].
  if (arguments.isEmpty()) arguments.append(program);
  std::vector<char*> argv;
  for (QByteArray& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(program.constData(), argv.data());
  // Reached only when execv failed; on success it does not return.
  return Fail(error, ErrnoText(errno));
}

void KillThisProcess() {
  ::raise(SIGKILL);
  std::abort();
}
