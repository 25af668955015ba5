#include "updater/core/ReleaseInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/SafeFileIO.h"

namespace {
bool Fail(QString* error, const QString& text) {
  if (error != nullptr) *error = text;
  return false;
}
}  // namespace

ReleaseInstaller::ReleaseInstaller(QString programFolder) : folder_(std::move(programFolder)) {}

QString ReleaseInstaller::PathOf(const QString& name) const { return QDir(folder_).filePath(name); }

bool ReleaseInstaller::Install(const QList<ReleaseEntry>& entries, QString* error) {
  previous_.clear();
  // What is there now, read whole before anything changes.
  for (const ReleaseEntry& entry : entries) {
    if (!ReleaseArchive::ReleaseFiles().contains(entry.name))
      return Fail(error, QStringLiteral("\"%1\" is not part of a release").arg(entry.name));
    Previous old;
    old.name = entry.name;
    const QString path = PathOf(entry.name);
    const QFileInfo info(path);
    old.existed = info.exists() || info.isSymLink();
    if (old.existed) {
      QString reason;
      if (!ReadRegularFile(path, &old.bytes, &reason, ReleaseArchive::kMaxArchiveBytes))
        return Fail(error, QStringLiteral("cannot read %1: %2").arg(entry.name, reason));
      old.permissions = info.isExecutable() ? 0755 : 0644;
    }
    previous_.append(old);
  }
  // The copies of the old files come first, so that a failure here has changed no program file.
  for (const Previous& old : previous_) {
    const QString keep = PathOf(old.name) + QStringLiteral(".previous");
    QString reason;
    if (old.existed) {
      if (!WriteFileAtomically(keep, old.bytes, &reason, old.permissions))
        return Fail(error, QStringLiteral("cannot write %1.previous: %2").arg(old.name, reason));
    } else {
      // A stale copy from an earlier update would be mistaken for this one's.
      QFile::remove(keep);
    }
  }
  for (qsizetype i = 0; i < entries.size(); ++i) {
    QString reason;
    if (!WriteFileAtomically(PathOf(entries[i].name), entries[i].bytes, &reason,
                             entries[i].mode & 0777)) {
      QString restoreError;
      const bool restored = Restore(i, &restoreError);
      return Fail(error, QStringLiteral("cannot write %1: %2; %3")
                             .arg(entries[i].name, reason,
                                  restored ? QStringLiteral("the previous files are back in place")
                                           : QStringLiteral("putting the previous files back "
                                                            "failed too: ") +
                                                 restoreError));
    }
  }
  return true;
}

bool ReleaseInstaller::RollBack(QString* error) { return Restore(previous_.size(), error); }

bool ReleaseInstaller::Restore(qsizetype count, QString* error) {
  bool ok = true;
  for (qsizetype i = 0; i < count && i < previous_.size(); ++i) {
    const Previous& old = previous_[i];
    const QString path = PathOf(old.name);
    QString reason;
    bool done = true;
    if (old.existed) {
      done = WriteFileAtomically(path, old.bytes, &reason, old.permissions);
    } else if (QFileInfo::exists(path) && !QFile::remove(path)) {
      done = false;
      reason = QStringLiteral("cannot remove it");
    }
    if (!done && ok) {
      ok = false;
      if (error != nullptr) *error = QStringLiteral("%1: %2").arg(old.name, reason);
    }
  }
  return ok;
}
