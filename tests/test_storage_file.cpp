/*
 * Tests XmlFileStorage against real files in a temporary program folder. The usual path is
 * SetFileName, LoadFile, changes to the document in memory by backslash-separated paths, then
 * WriteFile and a byte-for-byte comparison of the result. What LoadFile meets (a missing,
 * read-only, unreadable or empty file, or one it cannot copy aside) decides what WriteFile may do
 * later, so the failure tests run both calls on one object. The last tests cut the room for
 * writing, put a FIFO in the file's place or exceed the size bound, and check that earlier content
 * stays whole.
 */
#include <gtest/gtest.h>

#include "support/StorageTestFiles.h"

#include <QDir>
#include <QFile>

#include "storage/XmlFileStorage.h"
#include "support/FifoFiles.h"
#include "support/FileSizeLimit.h"
#include "support/TempProgramFolder.h"

// File bytes print as text, so a difference in a golden comparison reads at a glance.
namespace {
// Expected texts are typed with bare \n and converted here, since the storage writes CRLF. The
// input must not hold CRLF yet: "a\r\nb" would come out as "a\r\r\nb".
QByteArray crlf(QByteArray text) { return text.replace("\n", "\r\n"); }

// Ends in CRLF already, so the tests join it to the result of crlf() and do not pass it through.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";
}  // namespace

// Both kinds of slash end a folder part, so "sub/KorvelTV.xml" and the drive path resolve to the
// same file as the bare name.
TEST(StorageFile, FileLiesInTheProgramFolderWhateverFolderItsNameHolds) {
  TempProgramFolder folder;
  XmlFileStorage storage;
  for (const char* name : {"KorvelTV.xml", "sub/KorvelTV.xml", "C:\\Programma\\KorvelTV.xml"}) {
    storage.SetFileName(QString::fromLatin1(name));
    EXPECT_EQ(storage.FullFileName(), folder.path(QStringLiteral("KorvelTV.xml"))) << name;
  }
  // Without a name the full name is empty too, not the path of the program folder.
  storage.SetFileName(QString());
  EXPECT_TRUE(storage.FullFileName().isEmpty());
}

// A missing file is a normal first run and not a failure: neither LoadFailed nor ReadOnly is set,
// which leaves WriteFile free to create the file.
TEST(StorageFile, MissingFileGivesAnEmptyConfiguration) {
  TempProgramFolder folder;
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTV.xml"));
  storage.LoadFile();
  EXPECT_EQ(storage.Document().Root().Name(), QStringLiteral("Configuration"));
  EXPECT_EQ(storage.Document().Root().ChildCount(), 0);
  EXPECT_TRUE(storage.Document().Prolog().empty());
  EXPECT_FALSE(storage.ReadOnly());
  EXPECT_FALSE(storage.LoadFailed());
  // The prolog is empty, yet the declaration is expected in the file, so writing has to supply it.
  // A root without children comes out self-closed.
  storage.WriteFile();
  EXPECT_EQ(readAll(storage.FullFileName()), kDeclaration + "<Configuration/>\r\n");
}

// No file name is set and nothing is loaded: the path calls work on the document in memory alone.
TEST(StorageFile, PathsCreateMissingElementsAsLastChildAndCountRunsOfSeparatorsAsOne) {
  XmlFileStorage storage;
  storage.WriteInteger(u"Hoofdscherm\\FormVersion", 0);
  // The literal holds two separators in a row. Taken as one, they lead to the Hoofdscherm element
  // made above and not to a nameless child below it.
  storage.WriteBoolean(u"Hoofdscherm\\\\AutoBrello_Checked", true);
  storage.WriteString(u"\\Hoofdscherm\\Naam", QStringLiteral("Arial"));
  // The separators at the start of one path and at the end of the other are ignored, so both
  // writes reach the same Naam. That is why Hoofdscherm has three children after four writes.
  storage.WriteString(u"Hoofdscherm\\Naam\\", QStringLiteral("Tahoma"));  // replaces the text
  storage.WriteInteger(u"Ander\\Diep\\Waarde", -29);
  // This reference is used again after later writes and a delete, so those have to change the root
  // in place.
  const XmlNode& root = storage.Document().Root();
  ASSERT_EQ(root.ChildCount(), 2);
  ASSERT_EQ(root.Child(0).ChildCount(), 3);
  EXPECT_EQ(root.Child(0).Child(0).Name(), QStringLiteral("FormVersion"));
  EXPECT_EQ(root.Child(0).Child(1).Text(), QStringLiteral("TRUE"));
  EXPECT_EQ(root.Child(0).Child(2).Text(), QStringLiteral("Tahoma"));
  EXPECT_EQ(storage.ReadInteger(u"Ander\\Diep\\Waarde", 5), -29);
  EXPECT_EQ(storage.ReadInteger(u"Ander\\Diep\\Ontbreekt", 5), 5);
  EXPECT_TRUE(storage.ReadBoolean(u"Hoofdscherm\\AutoBrello_Checked", false));
  EXPECT_EQ(storage.ReadString(u"Hoofdscherm\\Geen", QStringLiteral("standaard")),
            QStringLiteral("standaard"));
  // Diep has no text of its own, just the child Waarde, and still counts as stored. Deleting it
  // takes the whole branch away but leaves its parent Ander, then without children.
  EXPECT_TRUE(storage.ValueStored(u"Ander\\Diep"));
  storage.DeleteValue(u"Ander\\Diep");
  EXPECT_FALSE(storage.ValueStored(u"Ander\\Diep"));
  EXPECT_EQ(storage.FindNode(u"Ander")->ChildCount(), 0);
  // A name with characters outside the element alphabet is found under the name it is written as.
  storage.WriteString(u"Hoofdscherm\\Een naam", QStringLiteral("1"));
  // The space is written as an underscore, so this second write has to look for Een_naam.
  // Searching for the raw name would miss it and append a duplicate, giving five children where
  // four are expected.
  storage.WriteString(u"Hoofdscherm\\Een naam", QStringLiteral("2"));
  EXPECT_EQ(storage.ReadString(u"Hoofdscherm\\Een_naam", QString()), QStringLiteral("2"));
  EXPECT_EQ(root.Child(0).ChildCount(), 4);
}

// The first row declares UTF-8 but has no byte order mark, so its bytes are read in the code page,
// where 0xE9 is é and 0x80 is €. The declaration does not count.
TEST(StorageFile, ByteOrderMarksDecideTheEncoding) {
  TempProgramFolder folder;
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTV.xml"));
  const QString expected = QStringLiteral(u"Café €");
  // The UTF-16 row copies 20 code units of two bytes: 6 for the start tags, 6 for the text and 8
  // for the end tags, without the terminating zero. The copy has the byte order of the machine,
  // which must be little-endian to agree with the mark FF FE.
  struct Case {
    const char* label;
    QByteArray bytes;
  } cases[] = {
      {"ANSI", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><C><N>Caf\xE9 \x80</N></C>")},
      {"UTF-8", QByteArray("\xEF\xBB\xBF<C><N>Caf\xC3\xA9 \xE2\x82\xAC</N></C>")},
      {"UTF-16", QByteArray("\xFF\xFE") +
                     QByteArray(reinterpret_cast<const char*>(u"<C><N>Café €</N></C>"), 20 * 2)},
  };
  for (const Case& c : cases) {
    folder.write(QStringLiteral("KorvelTV.xml"), c.bytes);
    storage.LoadFile();
    EXPECT_FALSE(storage.LoadFailed()) << c.label;
    EXPECT_EQ(storage.ReadString(u"N", QString()), expected) << c.label;
    EXPECT_EQ(storage.Document().Root().Name(), QStringLiteral("C")) << c.label;
  }
  // Written back in the code page, "€" above U+20AB as a reference.
  storage.WriteFile();
  // The document still comes from the UTF-16 row, yet the output has no mark. The é fits in one
  // byte, while € is U+20AC and becomes a reference, although reading accepts byte 0x80 for it.
  EXPECT_EQ(readAll(storage.FullFileName()),
            kDeclaration + crlf("<C>\n  <N>Caf\xE9 &#x20AC;</N>\n</C>\n"));
}

// On a read-only file the changing calls return without an error and without effect. Callers of
// EnsureNode have to expect null here.
TEST(StorageFile, ReadOnlyFileIsReadButNeverChangedOrWritten) {
  TempProgramFolder folder;
  // Has no declaration, so even a rewrite with unchanged values would show up as a difference.
  const QByteArray original =
      crlf("<Configuration>\n  <Hoofdscherm>\n    <A>1</A>\n  </Hoofdscherm>\n</Configuration>\n");
  folder.write(QStringLiteral("KorvelTV.xml"), original);
  const QString path = folder.path(QStringLiteral("KorvelTV.xml"));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  // The second run loads with a new storage object and must find the same file and the same state
  // as the first.
  for (int run = 0; run < 2; ++run) {
    XmlFileStorage storage;
    storage.SetFileName(QStringLiteral("KorvelTV.xml"));
    storage.LoadFile();
    EXPECT_TRUE(storage.ReadOnly());
    EXPECT_EQ(storage.ReadInteger(u"Hoofdscherm\\A", 0), 1);
    storage.WriteInteger(u"Hoofdscherm\\A", 2);
    storage.WriteInteger(u"Hoofdscherm\\B", 3);
    storage.DeleteValue(u"Hoofdscherm\\A");
    EXPECT_EQ(storage.EnsureNode(u"Hoofdscherm\\C"), nullptr);
    // Still 1 after a write of 2 and a delete: the document in memory is held back as well, not
    // just the file.
    EXPECT_EQ(storage.ReadInteger(u"Hoofdscherm\\A", 0), 1);
    EXPECT_EQ(storage.FindNode(u"Hoofdscherm\\B"), nullptr);
    storage.WriteFile();
    EXPECT_EQ(readAll(path), original);
  }
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// LoadFile makes the .bak copy and starts an empty document. The copy is what allows WriteFile to
// replace the broken file later.
TEST(StorageFile, UnreadableFileIsSetAsideAndTheRunStartsEmpty) {
  TempProgramFolder folder;
  // Hoofdscherm is not closed before Configuration ends, so the text is not well-formed.
  const QByteArray broken = "<Configuration><Hoofdscherm><A>1</A></Configuration>";
  folder.write(QStringLiteral("KorvelTV.xml"), broken);
  folder.write(QStringLiteral("KorvelTV.xml.bak"), "an older copy");
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTV.xml"));
  storage.LoadFile();
  EXPECT_TRUE(storage.LoadFailed());
  EXPECT_FALSE(storage.ReadOnly());
  EXPECT_EQ(storage.Document().Root().Name(), QStringLiteral("Configuration"));
  EXPECT_EQ(storage.Document().Root().ChildCount(), 0);
  // The copy holds the bytes as they were, and here it takes the place of the older one.
  EXPECT_EQ(readAll(folder.path(QStringLiteral("KorvelTV.xml.bak"))), broken);
  // The file itself stays until the end of the run replaces it.
  EXPECT_EQ(readAll(storage.FullFileName()), broken);
  storage.WriteInteger(u"Hoofdscherm\\FormVersion", 0);
  storage.WriteFile();
  EXPECT_EQ(
      readAll(storage.FullFileName()),
      kDeclaration + crlf("<Configuration>\n  <Hoofdscherm>\n    <FormVersion>0</FormVersion>\n"
                          "  </Hoofdscherm>\n</Configuration>\n"));
  // Writing the settings leaves the copy alone, so the broken text can still be recovered after
  // the run.
  EXPECT_EQ(readAll(folder.path(QStringLiteral("KorvelTV.xml.bak"))), broken);
}

// LoadFailed is true here just as after a successful copy, so it does not tell whether WriteFile
// will write. The storage has to remember the failed copy separately.
TEST(StorageFile, UnreadableFileThatCannotBeSetAsideIsNeverOverwritten) {
  TempProgramFolder folder;
  const QByteArray broken = "not xml";
  folder.write(QStringLiteral("KorvelTV.xml"), broken);
  // A folder in the way of the copy.
  QDir(folder.path(QString())).mkpath(QStringLiteral("KorvelTV.xml.bak/x"));
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTV.xml"));
  storage.LoadFile();
  EXPECT_TRUE(storage.LoadFailed());
  storage.WriteInteger(u"Hoofdscherm\\FormVersion", 0);
  storage.WriteFile();
  EXPECT_EQ(readAll(storage.FullFileName()), broken);
}

TEST(StorageFile, WriteCreatesTheProgramFolderAndIgnoresFailures) {
  TempProgramFolder folder;
  // Neither nieuw nor map exists yet. Loading takes that as a missing file, and writing has to
  // create both levels.
  SetProgramFolderForTesting(folder.path(QStringLiteral("nieuw/map")));
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTV.xml"));
  storage.LoadFile();
  storage.WriteFile();
  EXPECT_TRUE(QFile::exists(folder.path(QStringLiteral("nieuw/map/KorvelTV.xml"))));

  // A folder where the file should be: nothing written, nothing raised.
  SetProgramFolderForTesting(folder.path(QString()));
  QDir(folder.path(QString())).mkpath(QStringLiteral("Bezet.xml"));
  storage.SetFileName(QStringLiteral("Bezet.xml"));
  // Failures of WriteFile are silent: a caller gets no exception, neither here nor for the empty
  // name below.
  EXPECT_NO_THROW(storage.WriteFile());
  EXPECT_TRUE(QFileInfo(folder.path(QStringLiteral("Bezet.xml"))).isDir());

  storage.SetFileName(QString());
  EXPECT_NO_THROW(storage.WriteFile());
}

TEST(StorageFile, WriteReplacesTheFileWithoutLeavingTemporaryFiles) {
  TempProgramFolder folder;
  // One line without a declaration. The rewrite adds the declaration and the indentation, keeps
  // Oud and appends Nieuw after it.
  folder.write(QStringLiteral("KorvelTV.xml"), "<Configuration><Oud>1</Oud></Configuration>");
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTV.xml"));
  storage.LoadFile();
  storage.WriteString(u"Nieuw", QStringLiteral("2"));
  storage.WriteFile();
  EXPECT_EQ(readAll(storage.FullFileName()),
            kDeclaration +
                crlf("<Configuration>\n  <Oud>1</Oud>\n  <Nieuw>2</Nieuw>\n</Configuration>\n"));
  // Hidden files are listed too, so a leftover temporary file with a leading dot would be noticed,
  // as would a .bak after a load that succeeded.
  const QStringList entries =
      QDir(folder.path(QString())).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_EQ(entries, QStringList{QStringLiteral("KorvelTV.xml")});
}

namespace {
// A settings file well above the size limits below, as the layout file is.
QByteArray LargeSettingsFile(const char* marker) {
  QByteArray text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n";
  // With the marker "oud" the 300 lines take 22 to 26 bytes each, 7580 together, so a limit of
  // 4096 falls well inside the file.
  for (int i = 0; i < 300; ++i)
    text += "  <Item" + QByteArray::number(i) + ">" + marker + "</Item" + QByteArray::number(i) +
            ">\r\n";
  return text + "</Configuration>\r\n";
}

// The System flag also lists entries that are not regular files, such as a FIFO or a broken link.
QStringList FilesIn(const TempProgramFolder& folder) {
  return QDir(folder.path(QString())).entryList(QDir::Files | QDir::System | QDir::Hidden);
}
}  // namespace

// A full disk at the end of a run: both files keep what the previous run wrote, whether the room
// ends before the first byte or inside the file.
TEST(StorageFile, FullDiskAtTheEndLeavesBothSettingsFilesWhole) {
  // With 0 the first byte already fails. With 4096 the write stops halfway, as the new items alone
  // need 8180 bytes.
  for (const rlim_t limit : {rlim_t(0), rlim_t(4096)}) {
    TempProgramFolder folder;
    const QStringList names = {QStringLiteral("KorvelTV.xml"),
                               QStringLiteral("KorvelTVTitels.xml")};
    for (const QString& name : names) folder.write(name, LargeSettingsFile("oud"));
    for (const QString& name : names) {
      XmlFileStorage storage;
      storage.SetFileName(name);
      storage.LoadFile();
      // A failed load could by itself keep WriteFile from touching the file, and the test would
      // then pass without trying a full disk.
      ASSERT_FALSE(storage.LoadFailed());
      for (int i = 0; i < 300; ++i)
        storage.WriteString(QStringLiteral("Item%1").arg(i), QStringLiteral("nieuw"));
      // The limit covers the write alone; preparing the files and reading them back happen outside
      // it.
      WithFileSizeLimit(limit, [&] {
        storage.WriteFile();
        return 0;
      });
      EXPECT_EQ(readAll(storage.FullFileName()), LargeSettingsFile("oud")) << limit;
    }
    // The comparison includes the order: the listing is sorted by name, and the dot of
    // KorvelTV.xml comes before the T of KorvelTVTitels.xml.
    EXPECT_EQ(FilesIn(folder), names) << "no temporary file stays behind";
  }
}

// An empty file left here would count as a failed load in the next run, so neither the target nor
// a temporary file may remain.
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
  // Dropping the end tag makes the file unreadable while it stays larger than the 4096 bytes
  // allowed below, so the copy fails partway.
  const QByteArray broken = LargeSettingsFile("oud").replace("</Configuration>", "");
  folder.write(QStringLiteral("KorvelTV.xml"), broken);
  folder.write(QStringLiteral("KorvelTV.xml.bak"), "an older copy");
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTV.xml"));
  // The limit is set around LoadFile because that call makes the copy; reading is not affected by
  // it.
  WithFileSizeLimit(4096, [&] {
    storage.LoadFile();
    return 0;
  });
  EXPECT_TRUE(storage.LoadFailed());
  EXPECT_EQ(readAll(folder.path(QStringLiteral("KorvelTV.xml.bak"))), "an older copy");
  storage.WriteInteger(u"Hoofdscherm\\FormVersion", 0);
  // The limit is gone by now, so there is room to write. The file stays as it is because the
  // storage remembers that the copy failed.
  storage.WriteFile();
  EXPECT_EQ(readAll(storage.FullFileName()), broken);
}

// An empty file (what a full disk left behind in earlier versions) has nothing to keep: it never
// replaces an older copy, and the end of the run writes the settings again.
TEST(StorageFile, EmptyFileIsNeverCopiedAndIsWrittenAgain) {
  TempProgramFolder folder;
  folder.write(QStringLiteral("KorvelTV.xml"), "");
  folder.write(QStringLiteral("KorvelTV.xml.bak"), "an older copy");
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTV.xml"));
  storage.LoadFile();
  // Counts as a failed load without a copy, yet WriteFile may go on. This is the exception to the
  // rule that a file which was not set aside is kept.
  EXPECT_TRUE(storage.LoadFailed());
  EXPECT_EQ(readAll(folder.path(QStringLiteral("KorvelTV.xml.bak"))), "an older copy");
  storage.WriteInteger(u"Hoofdscherm\\FormVersion", 0);
  storage.WriteFile();
  EXPECT_EQ(
      readAll(storage.FullFileName()),
      kDeclaration + crlf("<Configuration>\n  <Hoofdscherm>\n    <FormVersion>0</FormVersion>\n"
                          "  </Hoofdscherm>\n</Configuration>\n"));
}

// A FIFO in place of the file: the window is built at once with the defaults, and the FIFO, which
// could not be set aside, is left as it is.
TEST(StorageFile, FifoInPlaceOfTheFileIsPassedByAtOnce) {
  TempProgramFolder folder;
  const QString fifo = folder.path(QStringLiteral("KorvelTV.xml"));
  ASSERT_TRUE(MakeFifo(fifo));
  XmlFileStorage storage;
  storage.SetFileName(QStringLiteral("KorvelTV.xml"));
  // Opening a FIFO for reading normally waits for a writer, and none is started here. LoadFile
  // therefore has to recognise it without such a wait.
  EXPECT_TRUE(ReturnsPromptly(fifo, [&] { storage.LoadFile(); }));
  EXPECT_TRUE(storage.LoadFailed());
  EXPECT_EQ(storage.Document().Root().ChildCount(), 0);
  storage.WriteInteger(u"Hoofdscherm\\FormVersion", 0);
  storage.WriteFile();
  EXPECT_TRUE(IsFifo(fifo)) << "not replaced";
  EXPECT_FALSE(QFile::exists(fifo + QStringLiteral(".bak")));
}

// A settings file beyond the size bound is not parsed: it is kept as .bak like any file that
// cannot be read, and the run starts with the defaults. One of exactly the bound is read.
TEST(StorageFile, FileBeyondTheSizeBoundIsSetAsideUnread) {
  // The head takes 32 bytes and the tail 26, so a size of n holds n - 58 filler characters; n must
  // be at least 58. Element A stands in front of the filler, where a successful load can be told
  // by its value.
  const auto wellFormedOfSize = [](qint64 size) {
    const QByteArray head = "<Configuration><A>1</A><Vulling>";
    const QByteArray tail = "</Vulling></Configuration>";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
  };
  // The two sizes lie one byte apart on either side of the bound, which catches a comparison that
  // is off by one.
  struct Case {
    qint64 size;
    bool read;
  } cases[] = {{XmlFileStorage::kMaxFileBytes + 1, false}, {XmlFileStorage::kMaxFileBytes, true}};
  for (const Case& c : cases) {
    TempProgramFolder folder;
    const QByteArray bytes = wellFormedOfSize(c.size);
    ASSERT_EQ(bytes.size(), c.size);
    folder.write(QStringLiteral("KorvelTV.xml"), bytes);
    XmlFileStorage storage;
    storage.SetFileName(QStringLiteral("KorvelTV.xml"));
    storage.LoadFile();
    EXPECT_EQ(storage.LoadFailed(), !c.read) << c.size;
    // The default 0 differs from the stored 1, so the value shows whether the document was parsed.
    EXPECT_EQ(storage.ReadInteger(u"A", 0), c.read ? 1 : 0) << c.size;
    const QString backup = folder.path(QStringLiteral("KorvelTV.xml.bak"));
    if (c.read) {
      EXPECT_FALSE(QFile::exists(backup)) << c.size;
    } else {
      // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both big byte arrays on a
      // failure.
      EXPECT_TRUE(readAll(backup) == bytes) << "a whole copy is kept";
      EXPECT_EQ(storage.Document().Root().ChildCount(), 0);
    }
  }
}
