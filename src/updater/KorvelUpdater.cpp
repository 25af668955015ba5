// KorvelUpdater: installs a signed release into its own folder. The program starts it with the
// path of a downloaded installation file between apostrophes, just before it ends.
#include <QCoreApplication>
#include <QStringList>

#include "platform/BuildConfig.h"
#include "platform/ProgramFolder.h"
#include "updater/core/Updater.h"

#ifdef KORVEL_UPDATER_TEST_HOOKS
#include <QProcessEnvironment>

namespace {
// Only the test build of the updater (never shipped) reads these: the key of a pair the test made,
// and short waits so that a test need not wait a minute. A shipped updater has no way to be given
// another key.
void ApplyTestHooks(UpdaterSettings* settings) {
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (environment.contains(QStringLiteral("KORVEL_UPDATER_PUBLIC_KEY")))
    settings->publicKeyHex = environment.value(QStringLiteral("KORVEL_UPDATER_PUBLIC_KEY"));
  bool ok = false;
  const int wait = environment.value(QStringLiteral("KORVEL_UPDATER_WAIT_MS")).toInt(&ok);
  if (ok && wait >= 0) settings->waitMs = wait;
  const int watch = environment.value(QStringLiteral("KORVEL_UPDATER_WATCH_MS")).toInt(&ok);
  if (ok && watch >= 0) settings->watchMs = watch;
}
}  // namespace
#endif

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  UpdaterSettings settings;
  settings.programFolder = ProgramFolder();
  settings.publicKeyHex = BuildUpdatePublicKey();
  settings.ownVersion = BuildVersion();
#ifdef KORVEL_UPDATER_TEST_HOOKS
  ApplyTestHooks(&settings);
#endif
  return static_cast<int>(Updater(settings).Run(QCoreApplication::arguments().mid(1)));
}
