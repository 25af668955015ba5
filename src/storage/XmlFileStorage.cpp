#include "storage/XmlFileStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "common/KorvelError.h"
#include "common/ProgramFolder.h"
#include "common/TextEncodings.h"
#include "platform/SafeFileIO.h"
#include "storage/StorageValues.h"
#include "storage/XmlReader.h"
#include "storage/XmlWriter.h"

namespace {
QList<QStringView> splitPath(QStringView path) { return path.split(u'\\', Qt::SkipEmptyParts); }

const QString kBackupSuffix = QStringLiteral(".bak");

}  // namespace

// A byte-order mark decides between UTF-8 and UTF-16 LE; the declaration's encoding plays no
// part, and anything else is the ANSI code page.
QString XmlFileStorage::DecodeFileText(QByteArrayView bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes.sliced(3));
  }
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes.sliced(2));
  }
  return DecodeWindows1252(bytes);
}

QStringList XmlFileStorage::FilesWritten(const QString& bareName) {
  return {bareName, bareName + kBackupSuffix};
}

XmlFileStorage::XmlFileStorage()
    : rootNodeName_(QStringLiteral("Configuration")), document_(rootNodeName_) {}

QString XmlFileStorage::FullFileName() const {
  const qsizetype separator = std::max(fileName_.lastIndexOf(u'/'), fileName_.lastIndexOf(u'\\'));
  const QString bareName = fileName_.mid(separator + 1);
  if (bareName.isEmpty()) return QString();
  return ProgramFolder() + bareName;
}

void XmlFileStorage::LoadFile() {
  readOnly_ = false;
  loadFailed_ = false;
  keepFile_ = false;
  document_.Clear(rootNodeName_);
  const QString fullName = FullFileName();
  if (fullName.isEmpty() || !QFileInfo::exists(fullName)) return;

  readOnly_ = !(QFileInfo(fullName).permissions() & QFileDevice::WriteOwner);
  // Only a regular file is read, without waiting: a FIFO in its place would hold the start-up
  // before any window shows. One beyond the size bound is not read at all.
  QByteArray bytes;
  QString error;
  const bool read = ReadRegularFile(fullName, &bytes, &error, kMaxFileBytes);
  try {
    if (!read) throw KorvelError(error);
    document_ = XmlReader::Read(DecodeFileText(bytes));
    return;
  } catch (const KorvelError&) {
    // The window must be built all the same: go on with the defaults. The end-of-run write would
    // replace the only copy of the file, so keep one beside it first.
  }
  loadFailed_ = true;
  if (readOnly_) return;  // never written, so nothing to protect
  // An empty file holds nothing to lose, and must not replace an older copy.
  if (read && bytes.isEmpty()) return;
  // Only a whole copy replaces the older one; when none can be made, the file itself stays.
  keepFile_ = !CopyFileAtomically(fullName, fullName + kBackupSuffix);
}

void XmlFileStorage::WriteFile() const {
  const QString fullName = FullFileName();
  if (fullName.isEmpty() || readOnly_ || keepFile_) return;
  try {
    QDir().mkpath(QFileInfo(fullName).absolutePath());
    // A full disk or a size limit leaves the old file whole: this run's settings are lost, the
    // earlier ones are not.
    WriteFileAtomically(fullName, XmlWriter::Write(document_));
  } catch (const std::exception&) {
    // A settings file that cannot be written costs this run's settings, nothing more.
  }
}

XmlNode* XmlFileStorage::FindNode(QStringView path) {
  XmlNode* node = &document_.Root();
  for (QStringView name : splitPath(path)) {
    node = node->FindChild(name);
    if (node == nullptr) return nullptr;
  }
  return node;
}

const XmlNode* XmlFileStorage::FindNode(QStringView path) const {
  return const_cast<XmlFileStorage*>(this)->FindNode(path);
}

XmlNode* XmlFileStorage::EnsureNode(QStringView path) {
  if (readOnly_) return nullptr;
  XmlNode* node = &document_.Root();
  for (QStringView name : splitPath(path)) node = &node->EnsureChild(name);
  return node;
}

bool XmlFileStorage::ValueStored(QStringView path) const {
  const XmlNode* node = FindNode(path);
  return node != nullptr && node->HasValue();
}

QString XmlFileStorage::ReadString(QStringView path, const QString& defaultValue) const {
  const XmlNode* node = FindNode(path);
  return node != nullptr ? node->Text() : defaultValue;
}

int XmlFileStorage::ReadInteger(QStringView path, int defaultValue) const {
  const XmlNode* node = FindNode(path);
  return node != nullptr ? TextToInteger(node->Text()) : defaultValue;
}

bool XmlFileStorage::ReadBoolean(QStringView path, bool defaultValue) const {
  const XmlNode* node = FindNode(path);
  return node != nullptr ? TextToBoolean(node->Text()) : defaultValue;
}

void XmlFileStorage::WriteString(QStringView path, const QString& value) {
  if (XmlNode* node = EnsureNode(path)) node->SetText(value);
}

void XmlFileStorage::WriteInteger(QStringView path, int value) {
  WriteString(path, IntegerToText(value));
}

void XmlFileStorage::WriteBoolean(QStringView path, bool value) {
  WriteString(path, BooleanToText(value));
}

void XmlFileStorage::DeleteValue(QStringView path) {
  if (readOnly_) return;
  QList<QStringView> names = splitPath(path);
  if (names.isEmpty()) return;
  const QStringView last = names.takeLast();
  XmlNode* parent = &document_.Root();
  for (QStringView name : names) {
    parent = parent->FindChild(name);
    if (parent == nullptr) return;
  }
  parent->RemoveChild(last);
}
