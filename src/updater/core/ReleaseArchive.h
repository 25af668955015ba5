#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// The installation file of a release: one file that carries the release's program files and the
// maker's Ed25519 signature over them.
//
//   KORVELTV-RELEASE 1\n                  magic line
//   version 1.0.0.1\n                     the release's version
//   100755 1234567 KorvelTV.bin\n         one line a file: mode (octal, as st_mode), size, name
//   ...
//   end\n
//   <the files' bytes, in the order of their lines, back to back>
//   <64 bytes: Ed25519 signature over everything before it>
//
// The reader takes nothing on trust: the header is bounded, every number is checked before it is
// used, and the file must end exactly after the signature. Only regular files (mode 100644 or
// 100755) whose names are in the release list are accepted, each at most once; a release holds
// all of them, so an installed folder never mixes two releases.
struct ReleaseEntry {
  QString name;
  int mode = 0100644;
  QByteArray bytes;
};

class ReleaseArchive {
 public:
  static constexpr qint64 kSignatureBytes = 64;
  // Far above any release; bounds what the updater reads into memory.
  static constexpr qint64 kMaxArchiveBytes = qint64(512) << 20;
  static constexpr qsizetype kMaxHeaderBytes = 4096;

  // The files of a release, in the order the writer puts them.
  static const QStringList& ReleaseFiles();

  // The signed part of an archive (everything but the signature), written as given: the writer
  // does not judge its entries, so tests can build hostile archives with it.
  static QByteArray SignedPart(const QString& version, const QList<ReleaseEntry>& entries);

  // Reads a whole archive, signature included (which is not checked here). Returns false with
  // the reason in *error when the archive breaks any rule above.
  static bool Parse(QByteArrayView archive, ReleaseArchive* out, QString* error);

  QString version;
  QList<ReleaseEntry> entries;
};
