#include "common/BuildConfig.h"

#include <QByteArray>
#include <QtGlobal>

QString BuildVersion() { return QStringLiteral(KORVEL_BUILD_VERSION); }

#ifdef KORVEL_BUILD_TEST_HOOKS
// Only the programs that the end-to-end update test builds (never shipped) read this: their update
// server listens on a port chosen when the test runs.
QString BuildUpdateFileUrl() {
  const QByteArray url = qgetenv("KORVEL_TEST_UPDATE_FILE_URL");
  return url.isEmpty() ? QStringLiteral(KORVEL_BUILD_UPDATE_FILE_URL) : QString::fromUtf8(url);
}
#else
QString BuildUpdateFileUrl() { return QStringLiteral(KORVEL_BUILD_UPDATE_FILE_URL); }
#endif
QString BuildUpdatePageUrl() { return QStringLiteral(KORVEL_BUILD_UPDATE_PAGE_URL); }
QString BuildUpdatePublicKey() { return QStringLiteral(KORVEL_BUILD_UPDATE_PUBLIC_KEY); }
