#include "updater/core/Updater.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "platform/DetachedProgram.h"
#include "platform/SafeFileIO.h"
#include "platform/SingleInstanceLock.h"
#include "updater/core/ReleaseArchive.h"
#include "updater/core/ReleaseInstaller.h"
#include "updater/core/ReleaseSignature.h"
#include "updater/core/UpdaterLog.h"

namespace {

QString Seconds(int ms) { return QString::number(ms / 1000.0, 'f', ms % 1000 == 0 ? 0 : 1); }

// The installation file, checked whole before anything in the program folder changes.
bool ReadRelease(const QString& path, const UpdaterSettings& settings, ReleaseArchive* release,
                 QString* why) {
  if (path.isEmpty()) {
    *why = QStringLiteral("no installation file was given");
    return false;
  }
  QByteArray bytes;
  QString reason;
  if (!ReadRegularFile(path, &bytes, &reason, ReleaseArchive::kMaxArchiveBytes)) {
    *why = QStringLiteral("cannot read the installation file: ") + reason;
    return false;
  }
  if (!VerifyReleaseSignature(bytes, settings.publicKeyHex, &reason)) {
    *why = reason;
    return false;
  }
  if (!ReleaseArchive::Parse(bytes, release, &reason)) {
    *why = reason;
    return false;
  }
  // An old signed release served again would bring back what a later one fixed. Versions are
  // compared as the update check compares them.
  if (QString::compare(settings.ownVersion, release->version, Qt::CaseSensitive) >= 0) {
    *why = QStringLiteral("version %1 is not newer than the installed %2")
               .arg(release->version, settings.ownVersion);
    return false;
  }
  return true;
}

}  // namespace

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

QString Updater::InstallationPath(const QStringList& arguments) {
  if (arguments.isEmpty()) return QString();
  QString path = arguments.first();
  if (path.size() >= 2 && path.startsWith(u'\'') && path.endsWith(u'\''))
    path = path.mid(1, path.size() - 2);
  return path;
}

void Updater::StartProgram(UpdaterLog& log, const QString& which) {
  DetachedProgram program;
  QString reason;
  if (program.Start(QDir(settings_.programFolder).filePath(ProgramFileName()), {},
                    settings_.programFolder, &reason))
    log.Write(QStringLiteral("started the %1 program").arg(which));
  else
    log.Write(QStringLiteral("cannot start the %1 program: %2").arg(which, reason));
}

UpdaterOutcome Updater::Run(const QStringList& arguments) {
  const QDir folder(settings_.programFolder);
  UpdaterLog log(folder.filePath(LogFileName()), UpdaterLog::kDefaultMaxBytes, true);
  const QString path = InstallationPath(arguments);
  log.Write(QStringLiteral("KorvelUpdater %1 started for \"%2\"").arg(settings_.ownVersion, path));
  if (arguments.size() > 1)
    log.Write(QStringLiteral("ignoring %1 further arguments").arg(arguments.size() - 1));

  // The program holds this lock for its whole life; holding it ourselves while files change also
  // keeps a second start from running a half-installed release.
  SingleInstanceLock lock(settings_.programFolder);
  if (!lock.LockWithin(settings_.waitMs)) {
    log.Write(QStringLiteral("the program still runs after %1 s; nothing was changed")
                  .arg(Seconds(settings_.waitMs)));
    return UpdaterOutcome::GaveUp;
  }

  ReleaseArchive release;
  QString why;
  if (!ReadRelease(path, settings_, &release, &why)) {
    log.Write(QStringLiteral("refused \"%1\": %2").arg(path, why));
    lock.Unlock();
    StartProgram(log, QStringLiteral("old"));
    return UpdaterOutcome::Refused;
  }

  ReleaseInstaller installer(settings_.programFolder);
  if (!installer.Install(release.entries, &why)) {
    log.Write(QStringLiteral("installation of %1 failed: %2").arg(release.version, why));
    lock.Unlock();
    StartProgram(log, QStringLiteral("old"));
    return UpdaterOutcome::Failed;
  }
  log.Write(QStringLiteral("installed version %1; the previous files are kept as *.previous")
                .arg(release.version));
  if (!QFile::remove(path))
    log.Write(QStringLiteral("cannot delete the installation file \"%1\"").arg(path));
  lock.Unlock();

  DetachedProgram program;
  QString exitText;
  const bool started =
      program.Start(folder.filePath(ProgramFileName()), {}, settings_.programFolder, &exitText);
  if (started && !program.EndedWithin(settings_.watchMs, &exitText)) {
    log.Write(QStringLiteral("the new program runs; update to %1 complete").arg(release.version));
    return UpdaterOutcome::Installed;
  }
  log.Write(started ? QStringLiteral("the new program ended within %1 s (%2)")
                          .arg(Seconds(settings_.watchMs), exitText)
                    : QStringLiteral("cannot start the new program: ") + exitText);
  // A program that found another copy running hands over and ends: that copy runs the new files.
  if (!lock.TryLock()) {
    log.Write(QStringLiteral("another copy of the program runs; keeping version %1")
                  .arg(release.version));
    return UpdaterOutcome::Installed;
  }
  if (!installer.RollBack(&why)) {
    log.Write(QStringLiteral("putting the previous files back failed: ") + why);
    lock.Unlock();
    StartProgram(log, QStringLiteral("old"));
    return UpdaterOutcome::Failed;
  }
  log.Write(QStringLiteral("the previous files are back in place"));
  lock.Unlock();
  StartProgram(log, QStringLiteral("old"));
  return UpdaterOutcome::RolledBack;
}
