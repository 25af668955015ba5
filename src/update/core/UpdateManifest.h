#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "update/core/VexaAppUpdateTypes.h"

// The seven values of this program's section of the update manifest; a missing key is empty.
struct TUpdateManifest {
  QString DownloadFileURL;
  QString ReadmeFileURL;
  QString UpdatePageURL;
  QString Version;
  QString CRC32Hash;
  QString MD5Hash;
  QString SHA1Hash;
};

TUpdateManifest ReadUpdateManifest(QByteArrayView bytes, const QString& section);

// The manifest section of a process: the running file's name up to its first ".", or, for a
// program started by "rundll32.exe", the module named before the first "," of the second
// argument. arguments is the command line, its first item the running file.
QString ManifestSectionFor(const QStringList& arguments);

// Process-wide, set by every construction of an update component (the last one wins).
extern QString ManifestSection;

// True when the offered version is newer than the running one: the texts compared code unit by
// code unit, without locale rules, a text before any longer text it begins. The dotted parts are
// deliberately not numbers: 9.0.0.9 is newer than 9.0.0.17.
bool IsNewerVersion(const QString& running, const QString& offered);

// The display text of a byte count, digits grouped by the locale's thousands separator.
QString FormatFileSize(qint64 size, TVexaAppUpdateFileSizeUnit unit, const QLocale& locale);

// The name under which a download is saved: the text after the last "/" and then after the last
// "\", so that it can never leave the target folder; "." and ".." give an empty name.
QString FileNameFromURL(const QString& url);

// The size that a response's header lines announce: the first line that begins with
// "content-length: " in any case decides; 0 when there is none or its number is no 32-bit integer.
int ContentLengthFromHeader(const QStringList& lines);

// A readme file's text: UTF-8 or UTF-16 by byte-order mark, Windows-1252 otherwise, line ends
// made "\n" and the line end after the last line dropped.
QString DecodeReadme(QByteArrayView bytes);
