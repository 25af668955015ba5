// KorvelUpdater: installs a signed release into its own folder. The program starts it with the
// path of a downloaded installation file between apostrophes, just before it ends; run as a
// systemd user service, the program starts it outside that service (see UserService).
#include <QCoreApplication>
#include <QStringList>

#include "common/BuildConfig.h"
#include "common/ProgramFolder.h"
#include "platform/UserService.h"
#include "updater/core/Updater.h"

#ifdef KORVEL_UPDATER_TEST_HOOKS
#include <QProcessEnvironment>
#include <memory>

#include "platform/DetachedProgram.h"

namespace {
// Only the test build of the updater (never shipped) reads these: the key of a pair the test made,
// short waits so that a test need not wait a minute, and the change of an installed file before
// which it kills itself, as a systemd stop would. A shipped updater has no way to be given another
// key.
void ApplyTestHooks(UpdaterSettings* settings) {
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (environment.contains(QStringLiteral("KORVEL_UPDATER_PUBLIC_KEY")))
    settings->publicKeyHex = environment.value(QStringLiteral("KORVEL_UPDATER_PUBLIC_KEY"));
  bool ok = false;
  const int wait = environment.value(QStringLiteral("KORVEL_UPDATER_WAIT_MS")).toInt(&ok);
  if (ok && wait >= 0) settings->waitMs = wait;
  const int watch = environment.value(QStringLiteral("KORVEL_UPDATER_WATCH_MS")).toInt(&ok);
  if (ok && watch >= 0) settings->watchMs = watch;
  const int killAt = environment.value(QStringLiteral("KORVEL_UPDATER_KILL_AT")).toInt(&ok);
  if (ok && killAt > 0) {
    // Counted over the whole run, whichever installer makes the change.
    auto changes = std::make_shared<int>(0);
    settings->beforeInstalledFileChange = [changes, killAt] {
      if (++*changes == killAt) KillThisProcess();
    };
  }
}
}  // namespace
#endif

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  UpdaterSettings settings;
  settings.programFolder = ProgramFolder();
  settings.publicKeyHex = BuildUpdatePublicKey();
  settings.ownVersion = BuildVersion();
  // Set when the program ran as a systemd user service: the new version is started through it.
  settings.serviceUnit = UserService::CurrentUnit();
#ifdef KORVEL_UPDATER_TEST_HOOKS
  ApplyTestHooks(&settings);
#endif
  return static_cast<int>(Updater(settings).Run(QCoreApplication::arguments().mid(1)));
}
