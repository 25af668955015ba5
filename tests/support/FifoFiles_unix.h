#pragma once

#include <QFile>
#include <QString>
#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO with no writer: opening it for reading in the ordinary way waits for a writer forever.
inline bool MakeFifo(const QString& path) {
  return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

inline bool IsFifo(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Runs action on a worker thread and waits a few seconds for it. An action that has not returned
// by then is waiting on the FIFO: a writer is opened to release it, so that the test fails
// instead of hanging. The action must not raise.
template <typename Action>
bool ReturnsPromptly(const QString& fifo, Action action) {
  std::future<void> done = std::async(std::launch::async, action);
  if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
  // A waiting open goes on once a writer has come, even one gone again, and its read then ends;
  // the action may open the FIFO more than once.
  do {
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  } while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
  return false;
}
