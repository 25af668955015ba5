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
