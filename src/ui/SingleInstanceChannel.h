#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class SingleInstanceLock;

// The hand-over between two starts of the program in one program folder. The running copy, which
// holds the folder's SingleInstanceLock, listens on a local socket (QLocalServer); a second start
// that finds the lock held asks it over that socket to come to the front, and ends.
//
// The socket's name is derived from the program folder's canonical path and the user, so copies
// in other folders or of other users never answer each other. The server is open to its own user
// only, and its name lies where no other user can put one (UserLocalServerName): on Unix in a
// folder only the user can enter.
class SingleInstanceChannel : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstanceChannel(QObject* parent = nullptr);
  ~SingleInstanceChannel() override;

  // The local socket's name for a program folder: on Unix a full path in the user's private
  // runtime folder. Empty, with *error saying why, when no such name can be had.
  static QString ChannelName(const QString& programFolder, QString* error = nullptr);

  // Listens on the folder's channel. Only the holder of the folder's lock may call it: a socket
  // left behind by a copy that was killed is then known to be stale and is removed.
  bool Listen(const QString& programFolder);
  QString ServerName() const;
  // Why the last Listen failed.
  QString ErrorString() const { return error_; }

  // What a start does, decided before it touches any window or settings file.
  enum class Start {
    Run,         // this process holds the lock (or no lock can be kept): run as the program
    HandedOver,  // the running copy came to the front: end quietly
    NoAnswer     // another process holds the lock and did not answer within the time
  };
  // Takes the lock, or asks the copy holding it to come to the front. Tries until timeoutMs have
  // passed: the running copy may be starting (not listening yet) or ending (lock not yet free).
  static Start TakeLockOrHandOver(SingleInstanceLock& lock, const QString& programFolder,
                                  int timeoutMs);
  // One request to the running copy: true when it answered that it came to the front.
  static bool AskRunningCopyToShow(const QString& programFolder, int timeoutMs);
  // Asks the running copy to end as after "Afsluiten" (the installer's end of a running copy):
  // true when it answered that it ends. Its lock is free once it has.
  static bool AskRunningCopyToEnd(const QString& programFolder, int timeoutMs);

 Q_SIGNALS:
  // A second start asked this copy to come to the front.
  void showRequested();
  // Another start asked this copy to end.
  void endRequested();

 private:
  void Accept();
  void ReadRequest(QLocalSocket* socket);
  static bool Ask(const QString& programFolder, const QByteArray& request, const QByteArray& answer,
                  int timeoutMs);

  QLocalServer* server_ = nullptr;
  QString error_;
};
