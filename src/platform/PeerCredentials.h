#pragma once

#include <QtGlobal>

// Who is at the other end of a connected local socket. The kernel records the peer's user when
// the connection is made, so the answer cannot be forged by what the peer sends.

// The user id of the peer of the connected Unix socket descriptor; false when it cannot be told.
bool PeerUserId(qintptr socketDescriptor, qint64* userId);

// The peer runs as the same user as this process. Where local sockets are named pipes (Windows)
// the pipe's own access rules keep other users out, and this is always true.
bool PeerIsThisUser(qintptr socketDescriptor);
