/*
 * Exercises atomic writing and copying, bounded reading, and the removal of leftover temporaries
 * and aside copies against real files on a Unix system. Each test works in a temporary folder of
 * its own, so none depends on what another left behind. Failures are provoked with a file-size
 * limit, a missing folder, a FIFO or a killed child process; the folder's listing and the file's
 * bytes then show whether anything half-done remains. WriteFileAtomically is both under test and
 * the tool that lays out files for other tests, so a fault in it can also fail tests about
 * something else.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include "common/LeftOverTemporaries.h"
#include "platform/SafeFileIO.h"
#include "shell/SettingsFiles.h"
#include "support/FifoFiles_unix.h"
#include "support/FileSizeLimit_unix.h"
#include "support/StorageTestFiles.h"

namespace {

// Hidden and System are needed so that a temporary with a leading dot, or an entry that is no
// regular file, still shows up. Subfolders are not listed.
QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray Bytes(qsizetype size, char fill) { return QByteArray(size, fill); }

// Lists of names compare as text, so a difference reads at a glance.
std::string Names(QStringList names) {
  // The list is taken by value, so sorting leaves the caller's order alone. The order in which a
  // folder is read thus does not matter: "b", "a" and "a", "b" both give "a b".
  names.sort();
  return names.join(u' ').toStdString();
}

TEST(SafeFileIO, WriteReplacesTheFileAndKeepsItsPermissions) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.xml"));
  QString error;
  ASSERT_TRUE(WriteFileAtomically(path, "first", &error)) << error.toStdString();
  EXPECT_EQ(readAll(path), "first");
  // The mask 0x7077 keeps the owner, group and other bits and drops 0x0700, the bits Qt reports
  // for the current user. What is left must be 0x6044, which is mode 0644.
  EXPECT_EQ(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther);
  // Narrowed to 0600, which differs from what a new file got above. The second write has to carry
  // this mode over to the file it puts in place.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(WriteFileAtomically(path, "second"));
  EXPECT_EQ(readAll(path), "second");
  EXPECT_EQ(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("a.xml")});
}

TEST(SafeFileIO, WriteThroughALinkReplacesTheFileItPointsTo) {
  QTemporaryDir dir;
  const QString real = dir.filePath(QStringLiteral("real.xml"));
  const QString link = dir.filePath(QStringLiteral("link.xml"));
  ASSERT_TRUE(WriteFileAtomically(real, "old"));
  ASSERT_TRUE(QFile::link(real, link));
  ASSERT_TRUE(WriteFileAtomically(link, "new"));
  // Renaming a new file over the link's own path would turn the link into a regular file and leave
  // real.xml with "old". Both checks together rule that out.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(readAll(real), "new");
}

// A write that runs out of room must leave the old file as it was, or no file when there was
// none, and no temporary file beside it: whether the room ends inside the first block, at a
// block boundary or further on.
TEST(SafeFileIO, WriteThatRunsOutOfRoomLeavesTheOldFileWhole) {
  // size is the length of the new content and limit the largest file allowed, both in bytes. With
  // 10000 and 5000 the room ends 904 bytes into the second block of 4096.
  struct Case {
    const char* name;
    bool oldFile;
    qsizetype size;
    rlim_t limit;
  } cases[] = {
      {"nothing fits", true, 100, 0},
      {"cut at 4096 bytes", true, 8192, 4096},
      {"cut inside a block", true, 10000, 5000},
      {"no older file", false, 8192, 4096},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KorvelTV.xml"));
    // Old and new content differ in both letter and length, so a mixed or shortened file cannot
    // pass for the old one.
    const QByteArray old = Bytes(3000, 'o');
    if (c.oldFile) {
      ASSERT_TRUE(WriteFileAtomically(path, old));
    }
    QString error;
    // The old file was written before the limit applies, so even the case with limit 0 starts from
    // a whole file of 3000 bytes. Only the new write runs inside the limit.
    const bool written = WithFileSizeLimit(
        c.limit, [&] { return WriteFileAtomically(path, Bytes(c.size, 'n'), &error); });
    EXPECT_FALSE(written) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
    if (c.oldFile) {
      EXPECT_EQ(readAll(path), old) << c.name;
      EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("KorvelTV.xml")}) << c.name;
    } else {
      EXPECT_FALSE(QFile::exists(path)) << c.name;
      // An empty file under the target name would count as a failure too, since a later reader
      // would find a file where there was none.
      EXPECT_TRUE(FilesIn(dir.path()).isEmpty()) << c.name;
    }
  }
}

TEST(SafeFileIO, WriteWithinTheLimitSucceeds) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("KorvelTV.xml"));
  // The boundary case: 4096 bytes under a limit of 4096 still fit, so the limit itself is an
  // allowed size and the failures above come from going past it.
  const bool written =
      WithFileSizeLimit(4096, [&] { return WriteFileAtomically(path, Bytes(4096, 'n')); });
  EXPECT_TRUE(written);
  EXPECT_EQ(readAll(path), Bytes(4096, 'n'));
}

TEST(SafeFileIO, WriteIntoAMissingFolderFails) {
  QTemporaryDir dir;
  QString error;
  // The folder "nope" does not exist, and the write is expected to report that rather than create
  // it.
  EXPECT_FALSE(WriteFileAtomically(dir.filePath(QStringLiteral("nope/a.xml")), "x", &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(SafeFileIO, CopyMakesAWholeCopyOrNone) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("a.xml"));
  const QString target = dir.filePath(QStringLiteral("a.xml.bak"));
  // The target starts with known content, so each refused copy below can be shown to have left it
  // untouched.
  ASSERT_TRUE(WriteFileAtomically(target, "older copy"));

  // Writing empty content is allowed although copying it is refused; the empty source here is a
  // valid file.
  ASSERT_TRUE(WriteFileAtomically(source, ""));
  EXPECT_FALSE(CopyFileAtomically(source, target)) << "an empty file is never copied";
  EXPECT_EQ(readAll(target), "older copy");

  ASSERT_TRUE(WriteFileAtomically(source, Bytes(8192, 's')));
  EXPECT_FALSE(WithFileSizeLimit(4096, [&] { return CopyFileAtomically(source, target); }));
  EXPECT_EQ(readAll(target), "older copy");

  // The same copy of 8192 bytes that failed under the limit now succeeds, so the limit was the
  // cause of that failure and no longer applies.
  EXPECT_TRUE(CopyFileAtomically(source, target));
  EXPECT_EQ(readAll(target), Bytes(8192, 's'));
}

TEST(SafeFileIO, ReadTakesRegularFilesOnly) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.xml"));
  // The outputs start with values that would be wrong after a failure, so the checks prove that
  // the call itself clears bytes and sets opened to false.
  QByteArray bytes = "stale";
  QString error;
  bool opened = true;
  EXPECT_FALSE(ReadRegularFile(path, &bytes, &error, kMaxReadBytes, &opened));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(opened);
  EXPECT_TRUE(bytes.isEmpty());

  EXPECT_FALSE(ReadRegularFile(dir.path(), &bytes, &error, kMaxReadBytes, &opened));
  EXPECT_FALSE(opened);

  // Larger than the first guess of its size, as a file still growing would be.
  const QByteArray content = Bytes(100000, 'c') + "end";
  // The content is 100003 bytes long, and its different last three bytes reveal a read that stops
  // early or repeats a block.
  ASSERT_TRUE(WriteFileAtomically(path, content));
  EXPECT_TRUE(ReadRegularFile(path, &bytes, &error));
  EXPECT_EQ(bytes, content);
  // With a maximum of 1000 bytes the file is refused, not cut to its first 1000. opened was false
  // after the folder above, so this call must set it: it tells a file that is too large from one
  // that could not be opened.
  EXPECT_FALSE(ReadRegularFile(path, &bytes, &error, 1000, &opened));
  EXPECT_TRUE(opened);
  EXPECT_EQ(error, QStringLiteral("File too large"));
  EXPECT_TRUE(bytes.isEmpty());

  // Files whose size says 0 while they hold more.
  EXPECT_TRUE(ReadRegularFile(QStringLiteral("/proc/self/status"), &bytes, &error));
  EXPECT_TRUE(bytes.startsWith("Name:"));
}

TEST(SafeFileIO, ReadOfAFifoWithoutWriterReturnsAtOnce) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("KorvelTV.xml"));
  ASSERT_TRUE(MakeFifo(fifo));
  bool read = true;
  QString error;
  // A plain blocking open of a FIFO for reading waits until someone opens it for writing, which
  // nobody does here. read starts as true, so the false below must come from the call.
  EXPECT_TRUE(ReturnsPromptly(fifo, [&] {
    QByteArray bytes;
    read = ReadRegularFile(fifo, &bytes, &error);
  }));
  EXPECT_FALSE(read);
  EXPECT_EQ(error, QStringLiteral("Not a regular file"));
}

// A kill during an atomic write (here the signal of the file-size limit, which ends the process
// by default) leaves the new file beside the target; the start-up cleanup removes it.
TEST(SafeFileIO, TemporaryOfAKilledWriteIsRemovedAtStart) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("KorvelTVTitels.xml"));
  ASSERT_TRUE(WriteFileAtomically(path, "old"));
  // The size limit and the signal's action belong to a process, so they are changed in a child and
  // the test process keeps its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    // The first 4096 bytes fit and the attempt to go further raises the signal. Should the child
    // survive, _exit ends it without destructors; otherwise its copy of dir would delete the
    // folder the parent is about to inspect.
    WriteFileAtomically(path, Bytes(8192, 'n'));
    ::_exit(0);
  }
  int status = 0;
  // The child must have ended before the folder is listed, or the listing could catch the write
  // halfway.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write was not killed";
  QStringList left = FilesIn(dir.path());
  // The temporary's name is random, so it is found as whatever remains besides the target.
  left.removeOne(QStringLiteral("KorvelTVTitels.xml"));
  ASSERT_EQ(left.size(), 1) << "no temporary left behind";
  EXPECT_EQ(readAll(dir.filePath(left[0])).size(), 4096);

  EXPECT_EQ(Names(RemoveLeftOverTemporaries(dir.path(), SettingsFilesWritten())), Names(left));
  EXPECT_EQ(Names(FilesIn(dir.path())), "KorvelTVTitels.xml");
  EXPECT_EQ(readAll(path), "old");
}

// Only our own temporaries go: the exact names of the settings files (and their .bak copies), a
// dot and six letters or digits, regular files only, in the folder itself.
TEST(SafeFileIO, CleanupRemovesOnlyOurTemporaries) {
  QTemporaryDir dir;
  QTemporaryDir outside;
  // Writes under the given name directly, without an atomic write that would put temporaries of
  // its own in the folder.
  const auto file = [&](const QString& name) {
    QFile out(dir.filePath(name));
    return out.open(QIODevice::WriteOnly) && out.write("x") == 1;
  };
  const QStringList ours = {
      QStringLiteral("KorvelTV.xml.a1B2c3"), QStringLiteral("KorvelTV.xml.bak.ZZZZZZ"),
      QStringLiteral("KorvelTVTitels.xml.000000"), QStringLiteral("KorvelTVTitels.xml.bak.q9Q9q9")};
  for (const QString& name : ours) ASSERT_TRUE(file(name)) << name.toStdString();
  // Near misses, each wrong in some respect: five or seven characters instead of six, a hyphen or
  // dot among them, another case, a prefix, a further ending, or a base name that is not a
  // settings file. "abcdé" has five characters but six bytes in UTF-8, so counting bytes would be
  // wrong.
  const QStringList otherFiles = {
      QStringLiteral("KorvelTV.xml"),          QStringLiteral("KorvelTV.xml.bak"),
      QStringLiteral("KorvelTV.xml.abcde"),    QStringLiteral("KorvelTV.xml.abcdefg"),
      QStringLiteral("KorvelTV.xml.ab-def"),   QStringLiteral("KorvelTV.xml.ab.def"),
      QStringLiteral("KorvelTV.xml.abcdé"),    QStringLiteral("korveltv.xml.abcdef"),
      QStringLiteral("KorvelTV.xmlXabcdef"),   QStringLiteral("xKorvelTV.xml.abcdef"),
      QStringLiteral("KorvelTV.xml.new"),      QStringLiteral("KorvelTV.xml.previous"),
      QStringLiteral("KorvelTV.bin.abcdef"),   QStringLiteral("KorvelUpdater.log.abcdef"),
      QStringLiteral("KorvelTV.xml.abcdef.x"), QStringLiteral(".KorvelTV.xml.abcdef")};
  for (const QString& name : otherFiles) ASSERT_TRUE(file(name)) << name.toStdString();
  // Not regular files: a link to a file elsewhere, a dangling link, a folder, a FIFO. Nor one
  // beside the feed instead of in the program folder.
  const QString target = outside.filePath(QStringLiteral("target"));
  ASSERT_TRUE(WriteFileAtomically(target, "kept"));
  ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("KorvelTV.xml.LINK01"))));
  ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("missing")),
                          dir.filePath(QStringLiteral("KorvelTV.xml.LINK02"))));
  // LINK01, LINK02, FOLDER and FIFO01 are all six letters or digits, so these names do match and
  // only the kind of entry can spare them.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("KorvelTV.xml.FOLDER/x")));
  ASSERT_TRUE(MakeFifo(dir.filePath(QStringLiteral("KorvelTVTitels.xml.FIFO01"))));
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("KorvelTV")));
  ASSERT_TRUE(file(QStringLiteral("KorvelTV/KorvelTV.xml.abcdef")));

  const auto entries = [&dir] {
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  };
  // Taken before the cleanup, so the expected remainder is what was really there less our own
  // temporaries. Unlike FilesIn, this listing includes folders.
  QStringList kept = entries();
  for (const QString& name : ours) kept.removeOne(name);
  EXPECT_EQ(Names(RemoveLeftOverTemporaries(dir.path(), SettingsFilesWritten())), Names(ours));
  EXPECT_EQ(Names(entries()), Names(kept));
  EXPECT_EQ(readAll(target), "kept");
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("KorvelTV/KorvelTV.xml.abcdef"))));
}

}  // namespace

TEST(AsideCopies, NamesAreRandomAndOnlyThoseAreRemoved) {
  QTemporaryDir dir;
  QTemporaryDir outside;
  const QStringList release = {QStringLiteral("KorvelUpdater.exe"),
                               QStringLiteral("KorvelTVStart.exe")};
  const QString first = AsideCopyName(release[0]);
  EXPECT_TRUE(IsAsideCopyOf(first, release[0])) << first.toStdString();
  // Two calls for the same name must differ, so a fixed ending would fail here.
  EXPECT_NE(AsideCopyName(release[0]), first);
  // The last name was not made by AsideCopyName in this run, so removal has to go by the pattern
  // of the name, not by a record of names handed out.
  const QStringList ours = {first, AsideCopyName(release[1]),
                            QStringLiteral("KorvelTVStart.exe.aside-Zz09aB")};
  const QStringList others = {QStringLiteral("KorvelUpdater.exe"),
                              QStringLiteral("KorvelUpdater.exe.aside-abcde"),
                              QStringLiteral("KorvelUpdater.exe.aside-abcdefg"),
                              QStringLiteral("KorvelUpdater.exe.aside-ab.def"),
                              QStringLiteral("KorvelUpdater.exe.abcdef"),
                              QStringLiteral("KorvelUpdater.exe.previous"),
                              QStringLiteral("KorvelTV.xml.aside-abcdef"),
                              QStringLiteral("xKorvelUpdater.exe.aside-abcdef")};
  for (const QString& name : ours + others)
    ASSERT_TRUE(WriteFileAtomically(dir.filePath(name), "x")) << name.toStdString();
  // A link by an aside name goes as a link would not: it stays, and so does what it points to.
  const QString target = outside.filePath(QStringLiteral("target"));
  ASSERT_TRUE(WriteFileAtomically(target, "kept"));
  const QString link = QStringLiteral("KorvelUpdater.exe.aside-LINK01");
  ASSERT_TRUE(QFile::link(target, dir.filePath(link)));

  EXPECT_EQ(Names(RemoveAsideCopies(dir.path(), release)), Names(ours));
  // exists() follows a link to its target, so isSymLink() is asked first to see the link itself.
  for (const QString& name : others + QStringList{link})
    EXPECT_TRUE(QFileInfo(dir.filePath(name)).isSymLink() || QFile::exists(dir.filePath(name)))
        << name.toStdString();
  EXPECT_TRUE(QFile::exists(target));
}
