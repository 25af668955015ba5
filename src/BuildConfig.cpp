#include "platform/BuildConfig.h"

QString BuildVersion() { return QStringLiteral(KORVEL_BUILD_VERSION); }
QString BuildUpdateFileUrl() { return QStringLiteral(KORVEL_BUILD_UPDATE_FILE_URL); }
QString BuildUpdatePageUrl() { return QStringLiteral(KORVEL_BUILD_UPDATE_PAGE_URL); }
QString BuildUpdatePublicKey() { return QStringLiteral(KORVEL_BUILD_UPDATE_PUBLIC_KEY); }
