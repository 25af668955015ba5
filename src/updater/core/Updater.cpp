#include "updater/core/Updater.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "common/SingleInstanceLock.h"
#include "platform/SafeFileIO.h"
#include "updater/core/InterruptedInstall.h"
#include "updater/core/ProgramLauncher.h"
#include "updater/core/ReleaseArchive.h"
#include "updater/core/ReleaseInstaller.h"
#include "updater/core/ReleaseSignature.h"
#include "updater/core/UpdaterLog.h"

namespace {

QString Seconds(int ms) { return QString::number(ms / 1000.0, 'f', ms % 1000 == 0 ? 0 : 1); }

// The installation file, checked whole before anything in the program folder changes.
// *installedAlready tells apart the release that an interrupted run was just finished installing.
bool ReadRelease(const QString& path, const UpdaterSettings& settings,
                 const InterruptedInstallOutcome& finished, ReleaseArchive* release,
                 bool* installedAlready, QString* why) {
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
  // Run again on the same file after a kill, the release is in the folder already: installing it
  // a second time would make its own files the *.previous and lose the release it replaced.
  const bool rolledForward = finished.action == InterruptedInstallOutcome::Action::RolledForward;
  *installedAlready = rolledForward && release->version == finished.journal.version;
  if (*installedAlready) return true;
  // An old signed release served again would bring back what a later one fixed. Versions are
  // compared as the update check compares them, with the newest release the folder holds: this
  // updater's, or the one a finished journal put in beside it.
  QString installed = settings.ownVersion;
  if (rolledForward && QString::compare(finished.journal.version, installed, Qt::CaseSensitive) > 0)
    installed = finished.journal.version;
  if (QString::compare(installed, release->version, Qt::CaseSensitive) >= 0) {
    *why = QStringLiteral("version %1 is not newer than the installed %2")
               .arg(release->version, installed);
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
  ProgramLauncher launcher(settings_.programFolder, settings_.serviceUnit);
  QString reason;
  if (launcher.Start(&reason))
    log.Write(QStringLiteral("started the %1 program (%2)").arg(which, launcher.Description()));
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

  // An update that was killed halfway (a systemd stop, a power cut) is finished first, so that the
  // folder holds one whole release before anything in it is read or changed.
  InterruptedInstallOutcome interrupted;
  const bool finished = FinishInterruptedInstall(settings_.programFolder, &interrupted,
                                                 settings_.beforeInstalledFileChange);
  if (interrupted.found) log.Write(DescribeInterruptedInstall(interrupted));
  if (!finished) {
    log.Write(QStringLiteral("\"%1\" was not used").arg(path));
    lock.Unlock();
    StartProgram(log, QStringLiteral("old"));
    return UpdaterOutcome::Failed;
  }

  ReleaseArchive release;
  QString why;
  bool installedAlready = false;
  if (!ReadRelease(path, settings_, interrupted, &release, &installedAlready, &why)) {
    log.Write(QStringLiteral("refused \"%1\": %2").arg(path, why));
    lock.Unlock();
    StartProgram(log, QStringLiteral("old"));
    return UpdaterOutcome::Refused;
  }

  ReleaseInstaller installer(settings_.programFolder, settings_.beforeInstalledFileChange);
  if (installedAlready) {
    // Its journal still says what was there before, should the new program fail to start.
    installer.Adopt(interrupted.journal);
    log.Write(QStringLiteral("version %1 is installed already").arg(release.version));
  } else {
    if (!installer.Install(release, &why)) {
      log.Write(QStringLiteral("installation of %1 failed: %2").arg(release.version, why));
      lock.Unlock();
      StartProgram(log, QStringLiteral("old"));
      return UpdaterOutcome::Failed;
    }
    log.Write(QStringLiteral("installed version %1; the previous files are kept as *.previous")
                  .arg(release.version));
  }
  if (!QFile::remove(path))
    log.Write(QStringLiteral("cannot delete the installation file \"%1\"").arg(path));
  lock.Unlock();

  ProgramLauncher launcher(settings_.programFolder, settings_.serviceUnit);
  QString exitText;
  if (launcher.StartAndWatch(settings_.watchMs, &exitText)) {
    log.Write(QStringLiteral("the new program runs (%1); update to %2 complete")
                  .arg(launcher.Description(), release.version));
    return UpdaterOutcome::Installed;
  }
  log.Write(QStringLiteral("the new program did not keep running for %1 s: %2")
                .arg(Seconds(settings_.watchMs), exitText));
  if (launcher.UnderService()) {
    QString stopError;
    launcher.StopRestarts(&stopError);
    if (!stopError.isEmpty()) log.Write(QStringLiteral("cannot stop the service: ") + stopError);
  }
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
