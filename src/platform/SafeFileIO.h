#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// File reading and writing that neither blocks nor loses data. Each system has its own file:
// SafeFileIO_<system>.cpp.
//
// Reading opens only regular files, and never waits on opening: a FIFO, a device or a folder at
// the path is refused at once (a FIFO would otherwise hold the program before any window shows).
//
// Writing replaces a file atomically: the bytes go into a new file beside the target, every
// write, the flush and the sync to disk are checked, and only a complete copy is renamed over the
// target. On any failure (a full disk, a file-size limit, a missing folder) the new file is
// removed and the old file stays whole.

// The largest file read unless a caller says otherwise: far above any feed, page or settings
// file, and low enough that the program can still hold the text decoded from it.
inline constexpr qint64 kMaxReadBytes = qint64(1) << 30;

// Reads the whole regular file at path, at most maxBytes of it. Returns false with a readable
// reason in *error when the path is missing, not a regular file, unreadable, or larger than
// maxBytes. *opened tells the callers that name the two apart whether the failure came after
// the file was opened (reading, size) or before (missing, not a regular file, no access).
bool ReadRegularFile(const QString& path, QByteArray* contents, QString* error = nullptr,
                     qint64 maxBytes = kMaxReadBytes, bool* opened = nullptr);

// The new file of a write lies beside the target as the target's name, ".", and this many random
// letters or digits; a kill before the rename leaves it there (see LeftOverTemporaries).
inline constexpr qsizetype kAtomicWriteSuffixLength = 6;

// Replaces the file at path by bytes, as described above. Returns false (and leaves the old file
// as it was) on any failure; *error then says why. The new file takes the permissions given.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         int permissions = 0644);

// Copies a regular file to target atomically, only when the source could be read whole and is
// not empty; the old target stays otherwise.
bool CopyFileAtomically(const QString& source, const QString& target, QString* error = nullptr);

// The file steps of an update, which must leave only names that a later run knows to look for
// whenever the process is killed. Each says why it failed in *error, in the system's words.

// Writes bytes to a fresh file at path, whatever was there being removed first, so that neither
// an old file nor the target of a link planted at the name is written into. The file takes
// exactly the given permissions (the umask does not apply) and is synced to disk; on failure it
// is removed again. Unlike WriteFileAtomically the name is the caller's, so that a later run can
// find what a killed one left.
bool WriteFreshFileSynced(const QString& path, const QByteArray& bytes, int permissions,
                          QString* error = nullptr);

// Makes the renames and removals in folder durable.
bool SyncFolder(const QString& folder, QString* error = nullptr);

// Renames from to to in one step, replacing a file that is at to.
bool RenameReplacing(const QString& from, const QString& to, QString* error = nullptr);

// Removes the file or link at path; nothing at path is not an error.
bool RemoveFileIfThere(const QString& path, QString* error = nullptr);

// Looks at path without following a link: *taken says whether anything is there, a dangling link
// included. False when it cannot tell (no access to the folder, say).
bool PathTaken(const QString& path, bool* taken, QString* error = nullptr);

// The permission bits (0777) of the file at path; a link's target is the file.
bool FilePermissions(const QString& path, int* permissions, QString* error = nullptr);

// Creates a new file at path for writing into *file, whatever was there (a stale file, or a link
// someone put at the name) being removed first; the file is created exclusively, without
// following a link, readable by the user alone. False with the system's reason otherwise.
bool CreateFreshFile(const QString& path, QFile* file, QString* error = nullptr);

// Removes the entry at path only while it is a regular file of its own: never a link (nor what
// it points to), a folder or anything else.
bool RemoveRegularFile(const QString& path);
