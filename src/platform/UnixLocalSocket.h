#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

// Unix domain stream sockets by their path, made with plain system calls: the hand-over between
// two starts needs nothing more, and Qt's network module (with the libraries it loads: Kerberos,
// proxy discovery) is not loaded for it. Every descriptor is close-on-exec and non-blocking.
#ifdef Q_OS_UNIX

// Listens at path, open to this user only (mode 0600). -1 when it cannot, with *error saying why
// and *inUse telling that something already lies at the path.
int ListenUnixSocket(const QString& path, QString* error, bool* inUse);

// A connection to the socket at path, made before the deadline; -1 when there is none.
int ConnectUnixSocket(const QString& path, const QDeadlineTimer& deadline);

// Sends all of data before the deadline; false when the peer went or time ran out.
bool SendAll(int fd, const QByteArray& data, const QDeadlineTimer& deadline);

// Reads one line, its newline included, of at most maxSize bytes before the deadline; empty when
// none came, the peer went, or the line is longer.
QByteArray ReceiveLine(int fd, int maxSize, const QDeadlineTimer& deadline);

#endif
