/*
 * Asks the kernel for the user id at the other end of a connected socket and compares it with this
 * process's real user id. On Unix a failed lookup in PeerUserId makes PeerIsThisUser return false,
 * so a peer that cannot be identified counts as another user.
 */
#include "platform/PeerCredentials.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

bool PeerUserId(qintptr socketDescriptor, qint64* userId) {
  *userId = -1;
#if defined(Q_OS_LINUX)
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &size) != 0 ||
      size != sizeof credentials)
    return false;
  *userId = credentials.uid;
  return true;
#elif defined(Q_OS_UNIX)
  uid_t uid = 0;
  gid_t gid = 0;
  if (::getpeereid(static_cast<int>(socketDescriptor), &uid, &gid) != 0) return false;
  *userId = uid;
  return true;
#else
  Q_UNUSED(socketDescriptor);
  return false;
#endif
}

bool PeerIsThisUser(qintptr socketDescriptor) {
#ifdef Q_OS_UNIX
  qint64 userId = -1;
  return PeerUserId(socketDescriptor, &userId) && userId == static_cast<qint64>(::getuid());
#else
  Q_UNUSED(socketDescriptor);
  return true;
#endif
}
