#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "storage/XmlDocument.h"

// One settings file beside the program, held as a document in memory: read once when its window
// is built, written once when the window goes. Values are addressed by paths below the root
// element, element names joined with "\" ("Hoofdscherm\AutoBrello_Checked"); runs of "\" count
// as one.
class XmlFileStorage {
 public:
  XmlFileStorage();

  // The largest settings file read: ours are a few kilobytes. A larger file is not parsed but
  // handled as one that cannot be read (LoadFile), so a runaway file cannot hold up the start or
  // fill the memory.
  static constexpr qint64 kMaxFileBytes = qint64(1) << 20;

  // The file name; only its last part counts, the file always lies in the program folder.
  const QString& FileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  // The program folder joined with the bare file name; empty when FileName is empty.
  QString FullFileName() const;

  // The name of the root element of a new document ("Configuration").
  const QString& RootNodeName() const { return rootNodeName_; }
  void SetRootNodeName(const QString& name) { rootNodeName_ = name; }

  // Reads the file into the document. A missing file gives an empty document. A file that cannot
  // be read (a FIFO or a folder included: only regular files are opened, without waiting), is
  // larger than kMaxFileBytes (not parsed then) or is not well-formed XML also gives an empty
  // document, so the program starts with its defaults; it is first copied whole to
  // FullFileName() + ".bak" (replacing an older copy only then), and when that copy cannot be
  // made the file is never written, so it is not lost either way. An empty file has nothing to
  // keep: no copy is made and the file is written as usual.
  // Never raises.
  void LoadFile();
  // Writes the document to the file, replacing it atomically: on any failure (a full disk, a
  // size limit) the old file stays whole. Nothing when the file name is empty or the file was
  // read-only when loaded. Every failure is ignored. Never raises.
  void WriteFile() const;

  // The bare names of the files a storage of the file bareName writes: the file itself and the
  // copy of an unreadable one (bareName + ".bak").
  static QStringList FilesWritten(const QString& bareName);

  // The file carried the read-only attribute when it was loaded: saves leave the document
  // untouched and the file is never written.
  bool ReadOnly() const { return readOnly_; }
  // The last LoadFile found a file it could not read and started from an empty document.
  bool LoadFailed() const { return loadFailed_; }

  XmlDocument& Document() { return document_; }
  const XmlDocument& Document() const { return document_; }

  // The text of a settings file: UTF-8 after EF BB BF, UTF-16 LE after FF FE, otherwise the
  // ANSI code page.
  static QString DecodeFileText(QByteArrayView bytes);

  XmlNode* FindNode(QStringView path);
  const XmlNode* FindNode(QStringView path) const;
  // The element at path, created with every missing element on the way as the last child of its
  // parent; nullptr when the storage is read-only.
  XmlNode* EnsureNode(QStringView path);
  // The element exists and holds a text or children.
  bool ValueStored(QStringView path) const;

  // Reading a missing element gives the default.
  QString ReadString(QStringView path, const QString& defaultValue) const;
  int ReadInteger(QStringView path, int defaultValue) const;
  bool ReadBoolean(QStringView path, bool defaultValue) const;
  // Writing sets the element's text, creating the element when missing; ignored when read-only.
  void WriteString(QStringView path, const QString& value);
  void WriteInteger(QStringView path, int value);
  void WriteBoolean(QStringView path, bool value);
  // Removes the element with everything inside it; ignored when read-only.
  void DeleteValue(QStringView path);

 private:
  QString fileName_;
  QString rootNodeName_;
  XmlDocument document_;
  bool readOnly_ = false;
  bool loadFailed_ = false;
  bool keepFile_ = false;  // the unreadable file could not be set aside
};
