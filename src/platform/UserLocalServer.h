#pragma once

#include <QString>

// What the operating system adds to a local server (QLocalServer) that only the current user may
// reach. QLocalServer::UserAccessOption keeps other users from connecting; these keep them from
// taking the name first. Each system has its own file: UserLocalServer_<system>.cpp.

// The current user as the system tells users apart, for names that two users must not share.
QString CurrentUserKey();

// The name to listen on and connect to for a base name without a path. On Unix it is a path in
// PrivateRuntimeFolder, where no other user can put a socket. Empty, with *error saying why, when
// no such name can be had.
QString UserLocalServerName(const QString& baseName, QString* error = nullptr);
