// A real full file system under the safe writes and the settings files, on every system: a small
// tmpfs mounted below the test's folder (only root can mount one; elsewhere the tests are
// skipped). Under Wine the host mounts it for the Windows test program, whose writes then fail
// as they do on a full Windows disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/ProgramFolder.h"
#include "platform/SafeFileIO.h"
#include "storage/XmlFileStorage.h"
#include "support/PeerProcess.h"
#include "support/StorageTestFiles.h"

namespace {

QStringList FilesIn(const QString& folder) {
  QStringList names =
      QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.sort();
  return names;
}

bool RunPeer(const QString& program, const QStringList& arguments) {
  PeerProcess peer;
  peer.Start(program, arguments);
  return peer.WaitForFinished(30000) && peer.ExitCode() == 0;
}

// A file system of a few pages at a fresh folder, mounted for the lifetime of the object.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const char* size) : folder_(dir_.filePath(QStringLiteral("klein"))) {
    mounted_ = QDir().mkdir(folder_) &&
               RunPeer(QStringLiteral("mount"),
                       {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                        QStringLiteral("size=") + QString::fromLatin1(size),
                        QStringLiteral("tmpfs"), HostPath(folder_)});
  }
  ~SmallFileSystem() {
    if (mounted_) RunPeer(QStringLiteral("umount"), {HostPath(folder_)});
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  QString Path(const QString& name) const { return folder_ + u'/' + name; }
  const QString& Folder() const { return folder_; }

 private:
  QTemporaryDir dir_;
  QString folder_;
  bool mounted_ = false;
};

// A settings file of about 6 KB, whose items all hold marker.
QByteArray SettingsFile(const QByteArray& marker) {
  QByteArray text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n";
  for (int i = 0; i < 200; ++i)
    text += "  <Item" + QByteArray::number(i) + ">" + marker + "</Item" + QByteArray::number(i) +
            ">\r\n";
  return text + "</Configuration>\r\n";
}

}  // namespace

TEST(FullFileSystem, WriteLeavesTheOldFileWhole) {
  SmallFileSystem small("16k");
  if (!small.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted here (it needs root)";
  const QString path = small.Path(QStringLiteral("KorvelTVTitels.xml"));
  const QByteArray old(6000, 'o');
  ASSERT_TRUE(WriteFileAtomically(path, old));
  QString error;
  EXPECT_FALSE(WriteFileAtomically(path, QByteArray(64 * 1024, 'n'), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(readAll(path), old);
  EXPECT_EQ(FilesIn(small.Folder()), QStringList{QStringLiteral("KorvelTVTitels.xml")});
}

TEST(FullFileSystem, CopyKeepsTheOlderCopy) {
  SmallFileSystem small("16k");
  if (!small.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted here (it needs root)";
  const QString source = small.Path(QStringLiteral("KorvelTV.xml"));
  const QString target = small.Path(QStringLiteral("KorvelTV.xml.bak"));
  ASSERT_TRUE(WriteFileAtomically(target, "older copy"));
  ASSERT_TRUE(WriteFileAtomically(source, QByteArray(9000, 's')));
  EXPECT_FALSE(CopyFileAtomically(source, target));
  EXPECT_EQ(readAll(target), "older copy");
  EXPECT_EQ(FilesIn(small.Folder()),
            (QStringList{QStringLiteral("KorvelTV.xml"), QStringLiteral("KorvelTV.xml.bak")}));
}

// The disk is full at the end of a run: both settings files keep what the previous run wrote,
// and no new file stays behind.
TEST(FullFileSystem, SettingsFilesStayWholeAtTheEndOfARun) {
  SmallFileSystem small("16k");
  if (!small.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted here (it needs root)";
  QDir(small.Folder()).mkpath(QStringLiteral("KorvelTV/XML"));
  SetProgramFolderForTesting(small.Folder());
  const QStringList names = {QStringLiteral("KorvelTV.xml"), QStringLiteral("KorvelTVTitels.xml")};
  // The two files take the whole file system (two pages each).
  for (const QString& name : names)
    ASSERT_TRUE(WriteFileAtomically(small.Path(name), SettingsFile("oud")));
  for (const QString& name : names) {
    XmlFileStorage storage;
    storage.SetFileName(name);
    storage.LoadFile();
    ASSERT_FALSE(storage.LoadFailed());
    for (int i = 0; i < 200; ++i)
      storage.WriteString(QStringLiteral("Item%1").arg(i), QStringLiteral("nieuw"));
    storage.WriteFile();
    EXPECT_EQ(readAll(small.Path(name)), SettingsFile("oud")) << name.toStdString();
  }
  SetProgramFolderForTesting(QString());
  EXPECT_EQ(FilesIn(small.Folder()), names);
}
