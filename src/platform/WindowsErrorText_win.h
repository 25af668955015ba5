#pragma once

#include <QString>

#include <windows.h>

// The system's words for a Windows error code (GetLastError): what the messages of the program's
// own system calls say after the path or step that failed.
inline QString WindowsErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  QString result = length > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length))
                              : QStringLiteral("Windows error %1").arg(code);
  if (text != nullptr) LocalFree(text);
  return result.trimmed();
}

// The path as Windows' wide-character calls take it: backslashes, NUL-terminated.
inline std::wstring NativePath(const QString& path) {
  QString native = path;
  native.replace(u'/', u'\\');
  return native.toStdWString();
}
