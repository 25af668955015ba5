#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "updater/core/ReleaseArchive.h"

// An Ed25519 key pair made for one test, in memory only: tests sign their own installation files
// and hand the public half to the code under test.
class ReleaseSigningKey {
 public:
  ReleaseSigningKey();
  ~ReleaseSigningKey();
  ReleaseSigningKey(const ReleaseSigningKey&) = delete;
  ReleaseSigningKey& operator=(const ReleaseSigningKey&) = delete;

  QString PublicKeyHex() const;
  QByteArray Sign(const QByteArray& message) const;
  // A whole installation file: the signed part and its signature.
  QByteArray SignedArchive(const QString& version, const QList<ReleaseEntry>& entries) const;

  // The four release files with the given text as their contents (programs executable).
  static QList<ReleaseEntry> Entries(const QByteArray& tag);

 private:
  void* key_ = nullptr;  // EVP_PKEY
};
