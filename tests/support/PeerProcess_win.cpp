/*
 * Runs the peer through files in a spool folder shared with the bridge. Start writes a request
 * under a fresh id, and from then on the state is read from which files of that id exist: .pid for
 * a start, .exit for an end. An empty id means that nothing was requested, and the queries check
 * for it first.
 */
#include <windows.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>

#include "support/PeerProcess.h"

// The requests and answers are those of scripts/lib/wine-peers, which reads them.
namespace {

constexpr int kPollMs = 10;

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Complete or not there at all: the bridge takes a file as soon as it sees its name.
bool WriteWhole(const QString& path, const QByteArray& bytes) {
  const QString part = path + QStringLiteral(".part");
  QFile file(part);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    return false;
  file.close();
  // QFile::rename does not overwrite, so an earlier file goes first, such as a TERM still lying
  // there when KILL is written.
  QFile::remove(path);
  return QFile::rename(part, path);
}

// Looks before it checks the deadline, so a deadline of 0 still finds a file that is there.
bool WaitForAnyFile(const QStringList& paths, int deadlineMs) {
  const QDeadlineTimer deadline(deadlineMs);
  for (;;) {
    for (const QString& path : paths)
      if (QFile::exists(path)) return true;
    if (deadline.hasExpired()) return false;
    QThread::msleep(kPollMs);
  }
}

}  // namespace

struct PeerProcess::Impl {
  QString spool = qEnvironmentVariable("KORVEL_PEER_SPOOL");
  QString id;
  QString workingDirectory;
  QString outputFile;

  // With id "40-1", the suffix ".exit" gives "<spool>/40-1.exit".
  QString File(const char* suffix) const { return spool + u'/' + id + QLatin1String(suffix); }
  bool Requested() const { return !id.isEmpty(); }
  bool Ended() const { return Requested() && QFile::exists(File(".exit")); }
  void Signal(const char* name) const {
    if (Requested() && !Ended()) WriteWhole(File(".signal"), name);
  }
};

PeerProcess::PeerProcess() : impl_(std::make_unique<Impl>()) {}

PeerProcess::~PeerProcess() {
  if (!IsRunning()) return;
  Kill();
  WaitForFinished(5000);
}

void PeerProcess::SetWorkingDirectory(const QString& folder) { impl_->workingDirectory = folder; }
void PeerProcess::SetOutputFile(const QString& path) { impl_->outputFile = path; }

void PeerProcess::Start(const QString& program, const QStringList& arguments) {
  // Shared by all objects, so two peers of process 40 get the ids "40-1" and "40-2".
  static std::atomic<int> count{0};
  if (impl_->spool.isEmpty()) {
    qWarning("KORVEL_PEER_SPOOL is not set: the test program runs without scripts/lib/wine-run");
    return;
  }
  impl_->id = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
  const QString folder =
      impl_->workingDirectory.isEmpty() ? QDir::currentPath() : impl_->workingDirectory;
  // Giving both channels the same file is what asks for merged output.
  const QString out = impl_->outputFile.isEmpty() ? impl_->File(".out") : impl_->outputFile;
  const QString err = impl_->outputFile.isEmpty() ? impl_->File(".err") : impl_->outputFile;
  // Each field ends in a zero byte, which no argument can contain, so blanks and line ends pass
  // unchanged: "nginx" with "-v" ends the request as nginx, 0, -v, 0.
  QByteArray request;
  for (const QString& field :
       QStringList{HostPath(folder), HostPath(out), HostPath(err), program} + arguments)
    request += field.toUtf8() + '\0';
  // Without a request the object behaves as if never started, and no wait runs to its deadline.
  if (!WriteWhole(impl_->File(".request"), request)) impl_->id.clear();
}

bool PeerProcess::WaitForStarted(int deadlineMs) {
  if (!impl_->Requested()) return false;
  // An .exit without a .pid is a failed start; watching for both ends the wait early, and .pid
  // alone then decides.
  WaitForAnyFile({impl_->File(".pid"), impl_->File(".exit")}, deadlineMs);
  return QFile::exists(impl_->File(".pid"));
}

// True from the request on, even before .pid appears, so the destructor also kills a peer that is
// still starting.
bool PeerProcess::IsRunning() const { return impl_->Requested() && !impl_->Ended(); }
void PeerProcess::Terminate() { impl_->Signal("TERM"); }
void PeerProcess::Kill() { impl_->Signal("KILL"); }

bool PeerProcess::WaitForFinished(int deadlineMs) {
  return !impl_->Requested() || WaitForAnyFile({impl_->File(".exit")}, deadlineMs);
}

int PeerProcess::ExitCode() const {
  if (!impl_->Ended() || !QFile::exists(impl_->File(".pid"))) return -1;
  bool ok = false;
  const int status = ReadBytes(impl_->File(".exit")).trimmed().toInt(&ok);
  // From 128 up the status stands for a signal, in the shell's manner: 143 is 128 + 15 (SIGTERM)
  // and gives -1, while 3 stays 3.
  return ok && status < 128 ? status : -1;
}

QByteArray PeerProcess::StandardOutput() const {
  if (!impl_->Requested()) return {};
  return ReadBytes(impl_->outputFile.isEmpty() ? impl_->File(".out") : impl_->outputFile);
}

QByteArray PeerProcess::StandardError() const {
  // With an output file the errors are in that file, which StandardOutput reads.
  if (!impl_->Requested() || !impl_->outputFile.isEmpty()) return {};
  return ReadBytes(impl_->File(".err"));
}

QString HostPath(const QString& path) {
  if (QDir::isRelativePath(path)) return QDir::fromNativeSeparators(path);
  // Wine's own call for its drive letters (the prefix's dosdevices links and more); the answer is
  // on the process heap.
  using UnixFileName = char*(CDECL*)(LPCWSTR);
  // Looked up at run time because only Wine's kernel32 has it; elsewhere the pointer is null and
  // the path is returned unchanged with a warning.
  static const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
  char* unix = unixFileName != nullptr ? unixFileName(native.c_str()) : nullptr;
  if (unix == nullptr) {
    qWarning("no host path for %s (not under Wine?)", qPrintable(path));
    return path;
  }
  const QString host = QString::fromUtf8(unix);
  // Freed only after the text has been copied into host.
  HeapFree(GetProcessHeap(), 0, unix);
  return host;
}
