#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// What a kill during an atomic write (WriteFileAtomically) leaves behind: a full copy of the new
// file under the target's name with a random suffix, "KorvelTVTitels.xml.a1B2c3", beside the
// target. Nothing else would ever remove it.

// The name is the temporary of an atomic write of baseName: baseName, ".", and the writer's six
// letters or digits.
bool IsAtomicWriteTemporaryOf(QStringView name, QStringView baseName);

// Removes, in folder, the temporaries of atomic writes of the files named baseNames (bare names).
// Only regular files are removed, never a link (nor what it points to), a folder or anything
// else, and no name but those. The caller makes sure no write of those files is under way: the
// program calls it at start, once it holds the folder's SingleInstanceLock. Returns the names
// removed.
QStringList RemoveLeftOverTemporaries(const QString& folder, const QStringList& baseNames);

// What an update leaves of a program file that ran while it was replaced (Windows refuses to
// replace a running program's file but lets it be renamed): the old file under its name with
// ".aside-" and six letters or digits, "KorvelUpdater.exe.aside-a1B2c3". It can only be removed
// once that program has ended: the program does it at its next start.
QString AsideCopyName(const QString& baseName);
bool IsAsideCopyOf(QStringView name, QStringView baseName);
// Removes, in folder, the aside copies of the files named baseNames, with the rules of
// RemoveLeftOverTemporaries; one still in use stays for a later start. Returns the names removed.
QStringList RemoveAsideCopies(const QString& folder, const QStringList& baseNames);
