#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <ostream>

// Byte arrays print as text in failure messages, so a differing settings file reads as a file.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << bytes.toStdString(); }

// The bytes of a file, or "<missing>" when it cannot be read.
inline QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return file.readAll();
}

// A golden file of the settings storage tests.
inline QByteArray golden(const char* name) {
  return readAll(QStringLiteral(KORVEL_TEST_DATA "/storage/") + QString::fromLatin1(name));
}
