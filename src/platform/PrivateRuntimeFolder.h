#pragma once

#include <QString>

// Unix only (PrivateRuntimeFolder_unix.cpp): a folder that only the current user can enter, for
// the local sockets of the program. What lies in it cannot have been put there, or be reached, by
// another user.
//
// The user's runtime folder (XDG_RUNTIME_DIR) when it is set and private; otherwise a folder
// "korvel-tv-<uid>" in the temporary folder, made with mode 0700 when missing. A folder is private
// when it is a real folder (not a link), owned by the current user, with mode 0700 exactly; one
// that is not is never used, and *error says why. A socket's path is short (about 100 bytes): a
// folder in which a name of nameLength bytes would not fit is passed over too. Empty on failure.
QString PrivateRuntimeFolder(qsizetype nameLength, QString* error = nullptr);

// The fallback folder for a temporary folder: "<tempFolder>/korvel-tv-<uid>".
QString FallbackRuntimeFolder(const QString& tempFolder);

// Makes folder with mode 0700 when it is missing, then checks it as above. True when it may be
// used.
bool MakePrivateFolder(const QString& folder, QString* error = nullptr);

// Checks, without following a link, that folder is private as above.
bool IsPrivateFolder(const QString& folder, QString* error = nullptr);
