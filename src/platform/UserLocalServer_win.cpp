#include "platform/UserLocalServer.h"

#include <windows.h>

#include <sddl.h>

#include <vector>

QString CurrentUserKey() {
  // The user's security identifier ("S-1-5-21-…"): what Windows tells users apart by.
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return QString();
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  QString key;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
      key = QString::fromWCharArray(text);
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return key;
}

QString UserLocalServerName(const QString& baseName, QString* error) {
  // A named pipe: Qt makes it with an access list for the current user alone
  // (QLocalServer::UserAccessOption), and the base name already carries the user's key.
  Q_UNUSED(error);
  return baseName;
}
