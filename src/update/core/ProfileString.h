#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads values from text in the layout of a Windows initialisation file, by the rules of the
// Windows profile-string functions rather than QSettings': section and key names match regardless
// of case, the first matching section and the first matching key in it win, blanks around a value
// are dropped and one pair of quotation marks around the whole value is removed, and a value is
// cut at 2047 characters. The bytes are UTF-16 LE or UTF-8 when they begin with that encoding's
// byte-order mark (which is not part of the text), Windows-1252 otherwise.
class TProfileFile {
 public:
  static constexpr int MaxValueLength = 2047;

  explicit TProfileFile(QByteArrayView bytes);

  // The value of key in section; empty when either is missing.
  QString ReadString(const QString& section, const QString& key) const;

 private:
  QStringList lines_;
};
