#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// A Linux program a test talks to (nginx, tinyproxy, openssl, xmllint, bash, python3, mount),
// started by name from PATH. On Linux it is a QProcess; a Windows test program under Wine cannot
// start a Linux program, so there it asks the bridge of scripts/lib/wine-run
// (scripts/lib/wine-peers). Paths handed to the program, in its arguments or in files it reads, go
// through HostPath().
//
//   PeerProcess nginx;
//   nginx.SetOutputFile(dir + "/output.log");  // stdout and stderr, merged
//   nginx.Start("nginx", {"-c", HostPath(dir + "/nginx.conf")});
//   ASSERT_TRUE(nginx.WaitForStarted(10000));
class PeerProcess {
 public:
  PeerProcess();
  // Kills a program still running and waits for its end.
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Before Start(): a path of this program's; the default is this program's working folder.
  void SetWorkingDirectory(const QString& folder);
  // Before Start(): both output channels into one file, which StandardOutput() then reads.
  void SetOutputFile(const QString& path);

  void Start(const QString& program, const QStringList& arguments);
  // True once the program runs, also when it has already ended.
  bool WaitForStarted(int deadlineMs);
  bool IsRunning() const;
  void Terminate();
  void Kill();
  // True once the program has ended, within the deadline.
  bool WaitForFinished(int deadlineMs);
  // Its exit code once it ended by itself; -1 while it runs, after a signal or a failed start.
  int ExitCode() const;
  QByteArray StandardOutput() const;
  QByteArray StandardError() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The host's path of a path this program knows: itself on Linux; under Wine, the Linux path of a
// Windows path (C:\users\...\Temp\..., Z:\work\...).
QString HostPath(const QString& path);
