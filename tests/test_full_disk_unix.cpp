// A full disk while the settings files are written or an unreadable one is copied aside: the
// files keep what they held, nothing half written stays behind. The disk is made full with the
// process's file-size limit, which Windows does not have, so this program is for Unix only.
#include <gtest/gtest.h>

#include "support/StorageTestFiles.h"

#include <QDir>
#include <QFile>

#include "storage/XmlFileStorage.h"
#include "support/FileSizeLimit_unix.h"
#include "support/TempProgramFolder.h"

namespace {
// A settings file well above the size limits below, as the layout file is.
QByteArray LargeSettingsFile(const char* marker) {
  QByteArray text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n";
  for (int i = 0; i < 300; ++i)
    text += "  <Item" + QByteArray::number(i) + ">" + marker + "</Item" + QByteArray::number(i) +
            ">\r\n";
  return text + "</Configuration>\r\n";
}

QStringList FilesIn(const TempProgramFolder& folder) {
  return QDir(folder.path(QString())).entryList(QDir::Files | QDir::System | QDir::Hidden);
}
}  // namespace

// A full disk at the end of a run: both files keep what the previous run wrote, whether the room
// ends before the first byte or inside the file.
TEST(StorageFile, FullDiskAtTheEndLeavesBothSettingsFilesWhole) {
  for (const rlim_t limit : {rlim_t(0), rlim_t(4096)}) {
    TempProgramFolder folder;
    const QStringList names = {QStringLiteral("KorvelTV.xml"),
                               QStringLiteral("KorvelTVTitels.xml")};
    for (const QString& name : names) folder.write(name, LargeSettingsFile("oud"));
    for (const QString& name : names) {
      XmlFileStorage storage;
      storage.SetFileName(name);
      storage.LoadFile();
      ASSERT_FALSE(storage.LoadFailed());
      for (int i = 0; i < 300; ++i)
        storage.WriteString(QStringLiteral("Item%1").arg(i), QStringLiteral("nieuw"));
      WithFileSizeLimit(limit, [&] {
        storage.WriteFile();
        return 0;
      });
      EXPECT_EQ(readAll(storage.FullFileName()), LargeSettingsFile("oud")) << limit;
    }
    EXPECT_EQ(FilesIn(folder), names) << "no temporary file stays behind";
  }
}

TEST(StorageFile, FullDiskWithoutOlderFilesLeavesNoEmptyFile) {
  TempProgramFolder folder;
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTVTitels.xml"));
  storage.LoadFile();
  storage.WriteInteger(u"TVMonitor\\FormVersion", 0);
  WithFileSizeLimit(0, [&] {
    storage.WriteFile();
    return 0;
  });
  EXPECT_TRUE(FilesIn(folder).isEmpty());
}

// The copy of an unreadable file is made whole or not at all: an older copy is never replaced by
// a cut one, and a file that could not be copied is never overwritten.
TEST(StorageFile, CopyOfAnUnreadableFileIsNeverPartial) {
  TempProgramFolder folder;
  const QByteArray broken = LargeSettingsFile("oud").replace("</Configuration>", "");
  folder.write(QStringLiteral("KorvelTV.xml"), broken);
  folder.write(QStringLiteral("KorvelTV.xml.bak"), "an older copy");
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTV.xml"));
  WithFileSizeLimit(4096, [&] {
    storage.LoadFile();
    return 0;
  });
  EXPECT_TRUE(storage.LoadFailed());
  EXPECT_EQ(readAll(folder.path(QStringLiteral("KorvelTV.xml.bak"))), "an older copy");
  storage.WriteInteger(u"Hoofdscherm\\FormVersion", 0);
  storage.WriteFile();
  EXPECT_EQ(readAll(storage.FullFileName()), broken);
}
