/*
 * Runs the peer as a child process through QProcess. Start hands it over, and the waits and
 * queries then ask the same object. What QProcess tells only once, the start and the output read
 * so far, is kept beside it, so that repeated calls give full answers.
 */
#include <QFile>
#include <QProcess>

#include "support/PeerProcess.h"

struct PeerProcess::Impl {
  QProcess process;
  QString outputFile;
  bool started = false;
  // QProcess hands out what it read once.
  QByteArray output;
  QByteArray error;
};

PeerProcess::PeerProcess() : impl_(std::make_unique<Impl>()) {
  // The bare pointer is good for as long as the signal can come: the sender is a member of the
  // same Impl.
  QObject::connect(&impl_->process, &QProcess::started,
                   [impl = impl_.get()] { impl->started = true; });
}

PeerProcess::~PeerProcess() {
  if (impl_->process.state() == QProcess::NotRunning) return;
  impl_->process.kill();
  impl_->process.waitForFinished(5000);
}

void PeerProcess::SetWorkingDirectory(const QString& folder) {
  impl_->process.setWorkingDirectory(folder);
}

void PeerProcess::SetOutputFile(const QString& path) {
  impl_->outputFile = path;
  impl_->process.setProcessChannelMode(QProcess::MergedChannels);
  impl_->process.setStandardOutputFile(path);
}

void PeerProcess::Start(const QString& program, const QStringList& arguments) {
  impl_->process.start(program, arguments);
}

bool PeerProcess::WaitForStarted(int deadlineMs) {
  // QProcess answers false for a program that has already ended; the flag remembers that it did
  // start.
  return impl_->process.waitForStarted(deadlineMs) || impl_->started;
}

bool PeerProcess::IsRunning() const { return impl_->process.state() != QProcess::NotRunning; }
void PeerProcess::Terminate() { impl_->process.terminate(); }
void PeerProcess::Kill() { impl_->process.kill(); }

bool PeerProcess::WaitForFinished(int deadlineMs) {
  // QProcess also answers false when the end came before the call, hence the look at the state.
  return impl_->process.waitForFinished(deadlineMs) ||
         impl_->process.state() == QProcess::NotRunning;
}

int PeerProcess::ExitCode() const {
  const QProcess& process = impl_->process;
  // A signal shows as CrashExit; a failed start needs its own test, as the exit status alone does
  // not reveal it.
  if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit ||
      process.error() == QProcess::FailedToStart)
    return -1;
  return process.exitCode();
}

QByteArray PeerProcess::StandardOutput() const {
  // Appends only what is new: after "a" and then "b" were read, the second call returns "ab".
  if (impl_->outputFile.isEmpty()) return impl_->output += impl_->process.readAllStandardOutput();
  QFile file(impl_->outputFile);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray PeerProcess::StandardError() const {
  return impl_->error += impl_->process.readAllStandardError();
}

QString HostPath(const QString& path) { return path; }
