// Makes and checks installation files for scripts/release. Signing is not done here: the private
// key stays with openssl in the script.
//
//   korvel-release-pack pack VERSION FOLDER OUTPUT   the signed part of a release made of the
//                                                    release files in FOLDER
//   korvel-release-pack check FILE PUBLICKEYHEX      checks a signed installation file exactly as
//                                                    the updater does, and lists it
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "platform/SafeFileIO.h"
#include "updater/core/ReleaseArchive.h"
#include "updater/core/ReleaseSignature.h"

namespace {

void Print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

int Pack(const QString& version, const QString& folder, const QString& output) {
  QList<ReleaseEntry> entries;
  for (const QString& name : ReleaseArchive::ReleaseFiles()) {
    ReleaseEntry entry;
    entry.name = name;
    const QString path = QDir(folder).filePath(name);
    QString error;
    if (!ReadRegularFile(path, &entry.bytes, &error, ReleaseArchive::kMaxArchiveBytes)) {
      Print(stderr, QStringLiteral("%1: %2").arg(path, error));
      return 1;
    }
    entry.mode = QFileInfo(path).isExecutable() ? 0100755 : 0100644;
    entries.append(entry);
  }
  const QByteArray signedPart = ReleaseArchive::SignedPart(version, entries);
  // What the updater will read back: the same part with a signature's room after it.
  ReleaseArchive check;
  QString error;
  if (!ReleaseArchive::Parse(signedPart + QByteArray(ReleaseArchive::kSignatureBytes, '\0'), &check,
                             &error)) {
    Print(stderr, QStringLiteral("the release would be refused: ") + error);
    return 1;
  }
  if (!WriteFileAtomically(output, signedPart, &error)) {
    Print(stderr, QStringLiteral("%1: %2").arg(output, error));
    return 1;
  }
  return 0;
}

int Check(const QString& path, const QString& publicKeyHex) {
  QByteArray bytes;
  QString error;
  ReleaseArchive release;
  if (!ReadRegularFile(path, &bytes, &error, ReleaseArchive::kMaxArchiveBytes) ||
      !VerifyReleaseSignature(bytes, publicKeyHex, &error) ||
      !ReleaseArchive::Parse(bytes, &release, &error)) {
    Print(stderr, QStringLiteral("%1: %2").arg(path, error));
    return 1;
  }
  Print(stdout, QStringLiteral("version %1").arg(release.version));
  for (const ReleaseEntry& entry : release.entries)
    Print(stdout, QStringLiteral("%1 %2 %3")
                      .arg(QString::number(entry.mode, 8))
                      .arg(entry.bytes.size())
                      .arg(entry.name));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() == 5 && arguments[1] == QStringLiteral("pack"))
    return Pack(arguments[2], arguments[3], arguments[4]);
  if (arguments.size() == 4 && arguments[1] == QStringLiteral("check"))
    return Check(arguments[2], arguments[3]);
  Print(stderr, QStringLiteral("usage: korvel-release-pack pack VERSION FOLDER OUTPUT\n"
                               "       korvel-release-pack check FILE PUBLICKEYHEX"));
  return 2;
}
