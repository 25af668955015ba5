#include "platform/EndRequests.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <utility>

namespace {

// Written by the signal handler, read by the notifier: the only async-signal-safe way into the
// event loop.
int g_signalSockets[2] = {-1, -1};

void WakeEventLoop(int signalNumber) {
  const int savedErrno = errno;
  const char byte = static_cast<char>(signalNumber);
  // When the socket is full a wake-up is pending already; the byte may be dropped.
  [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
  errno = savedErrno;
}

std::function<void()>& Callback() {
  static std::function<void()> callback;
  return callback;
}

void DrainAndCall() {
  char buffer[64];
  while (::read(g_signalSockets[1], buffer, sizeof buffer) > 0) {
  }
  // A copy: the callback may install another one while it runs.
  const std::function<void()> callback = Callback();
  if (callback) callback();
}

bool OpenSockets() {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalSockets) != 0) return false;
  for (int fd : g_signalSockets) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  return true;
}

}  // namespace

void InstallQuitOnEndRequests(std::function<void()> onSignal) {
  Callback() = std::move(onSignal);
  if (g_signalSockets[0] >= 0) return;
  if (!OpenSockets()) return;

  // Owned by the application object, so it goes when the event loop goes.
  auto* notifier =
      new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { DrainAndCall(); });

  struct sigaction action {};
  action.sa_handler = WakeEventLoop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signalNumber, &action, nullptr);
}

void IgnoreFileSizeSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
}
