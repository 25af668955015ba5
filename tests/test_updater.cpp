#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include <signal.h>
#include <sys/resource.h>

#include "common/SingleInstanceLock.h"
#include "support/ReleaseSigningKey.h"
#include "updater/core/InterruptedInstall.h"
#include "updater/core/ReleaseInstaller.h"
#include "updater/core/UpdaterLog.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
  file.close();
  QFile::Permissions permissions =
      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  if (executable) permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  file.setPermissions(permissions);
}

// Every file under a folder with its contents.
QMap<QString, QByteArray> Snapshot(const QString& root, const QStringList& skip) {
  QMap<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!skip.contains(QFileInfo(path).fileName())) files.insert(path, ReadAll(path));
  }
  return files;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) QThread::msleep(20);
  return done();
}

// A stand-in for the program: notes its tag, process id and working folder, then either keeps
// running (a program that started well) or ends at once (one that failed to start).
QByteArray StandIn(const QByteArray& tag, const QString& record, bool keepsRunning) {
  return "#!/bin/sh\necho \"" + tag + " $$ $(pwd)\" >> '" + QFile::encodeName(record) + "'\n" +
         (keepsRunning ? "exec sleep 30\n" : "exit 3\n");
}

struct Started {
  QString tag;
  qint64 pid = 0;
  QString folder;
};

class UpdaterProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    downloads_ = root_.path() + QStringLiteral("/downloads");
    record_ = root_.path() + QStringLiteral("/started.txt");
    ASSERT_TRUE(QDir().mkpath(downloads_));
    archive_ = downloads_ + QStringLiteral("/KorvelTV-1.0.0.1-linux-x86_64.korvel");
    ASSERT_NO_FATAL_FAILURE(UseNewFolder(QStringLiteral("program")));
  }

  // A fresh program folder under the root, holding the old release, the office's settings and
  // the feed folder.
  void UseNewFolder(const QString& name) {
    folder_ = root_.path() + u'/' + name;
    ASSERT_TRUE(QDir().mkpath(folder_ + QStringLiteral("/KorvelTV/XML")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVEL_UPDATER_TEST_BINARY), In("KorvelUpdater")));
    QFile::setPermissions(In("KorvelUpdater"), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::ExeOther);
    oldProgram_ = StandIn("old", record_, true);
    WriteFile(In("KorvelTV.bin"), oldProgram_, true);
    WriteFile(In("korvel-feedcheck"), "old feedcheck\n", true);
    WriteFile(In("README.md"), "old readme\n");
    WriteFile(In("KorvelTV.xml"), "<settings>kept</settings>\n");
    WriteFile(In("KorvelTVTitels.xml"), "<layout>kept</layout>\n");
    WriteFile(In("KorvelTV/XML/TV_KORVEL.XML"), "<KorvelInfoBlok></KorvelInfoBlok>\n");
  }

  // The stand-ins that still run are ours; one that ended may have left its id to another process.
  void TearDown() override {
    for (const Started& started : StartedPrograms()) {
      const QByteArray command = ReadAll(QStringLiteral("/proc/%1/cmdline").arg(started.pid));
      if (command.startsWith("sleep")) ::kill(static_cast<pid_t>(started.pid), SIGKILL);
    }
  }

  QString In(const char* relative) const { return folder_ + u'/' + QString::fromUtf8(relative); }

  QList<ReleaseEntry> NewRelease(bool keepsRunning) const {
    QList<ReleaseEntry> entries = ReleaseSigningKey::Entries("1.0.0.1");
    entries[0].bytes = StandIn("new", record_, keepsRunning);
    return entries;
  }

  // The new release with an updater that runs: the test build with bytes after its end, which
  // the loader ignores. A run after a kill may be the new updater already.
  QList<ReleaseEntry> RunnableRelease(bool keepsRunning) const {
    QList<ReleaseEntry> entries = NewRelease(keepsRunning);
    for (ReleaseEntry& entry : entries) {
      if (entry.name == QStringLiteral("KorvelUpdater"))
        entry.bytes = ReadAll(QStringLiteral(KORVEL_UPDATER_TEST_BINARY)) + "\nrelease 1.0.0.1\n";
    }
    return entries;
  }

  QProcessEnvironment Environment(int waitMs = 5000) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVEL_UPDATER_PUBLIC_KEY"), key_.PublicKeyHex());
    environment.insert(QStringLiteral("KORVEL_UPDATER_WAIT_MS"), QString::number(waitMs));
    environment.insert(QStringLiteral("KORVEL_UPDATER_WATCH_MS"), QStringLiteral("1500"));
    return environment;
  }

  void StartUpdater(QProcess* updater, const QProcessEnvironment& environment) const {
    updater->setProcessEnvironment(environment);
    // The programs it starts inherit its output; a pipe would outlive it.
    updater->setStandardOutputFile(QProcess::nullDevice());
    updater->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    updater->start(In("KorvelUpdater"), {u'\'' + archive_ + u'\''});
  }

  // The updater's exit status, or the signal that ended it as a negative number.
  int RunUpdater(const QProcessEnvironment& environment) const {
    QProcess updater;
    StartUpdater(&updater, environment);
    if (!updater.waitForFinished(60000)) return -1000;
    return updater.exitStatus() == QProcess::NormalExit ? updater.exitCode() : -updater.exitCode();
  }

  // Runs the updater on the installation file once for each change it makes to installed files,
  // each time in a fresh folder that holds the old release, killed right before that change, and
  // hands the folder to recover(). Ends with the first run that is not killed: its exit status.
  int KillAtEachChange(const QByteArray& archive, const QProcessEnvironment& environment,
                       const std::function<void()>& recover) {
    for (int change = 1; change < 50; ++change) {
      SCOPED_TRACE(change);
      UseNewFolder(QStringLiteral("killed-%1").arg(++killedFolders_));
      WriteFile(archive_, archive);
      if (HasFatalFailure()) break;
      QProcessEnvironment killed = environment;
      killed.insert(QStringLiteral("KORVEL_UPDATER_KILL_AT"), QString::number(change));
      const int status = RunUpdater(killed);
      if (status != -SIGKILL) {
        EXPECT_GT(change, 1) << "the updater changed no installed file";
        return status;
      }
      recover();
    }
    return -1000;
  }

  // The release files in the folder with a suffix ("" or ".previous"): each one's contents, with
  // "+x " before those that may run.
  QMap<QString, QByteArray> Files(const QString& suffix) const {
    QMap<QString, QByteArray> files;
    for (const QString& name : ReleaseArchive::ReleaseFiles()) {
      const QFileInfo info(folder_ + u'/' + name + suffix);
      if (info.exists())
        files.insert(name, (info.isExecutable() ? "+x " : "") + ReadAll(info.filePath()));
    }
    return files;
  }

  static QMap<QString, QByteArray> FilesOf(const QList<ReleaseEntry>& release) {
    QMap<QString, QByteArray> files;
    for (const ReleaseEntry& entry : release)
      files.insert(entry.name, ((entry.mode & 0111) != 0 ? "+x " : "") + entry.bytes);
    return files;
  }

  // Files in the folder that are none of the release, its *.previous, the office's settings, the
  // lock and the log: whatever an update left behind.
  QStringList Leftovers() const {
    QStringList known = {QStringLiteral("KorvelTV.xml"), QStringLiteral("KorvelTVTitels.xml"),
                         QStringLiteral("KorvelTV.lock"), QStringLiteral("KorvelUpdater.log")};
    for (const QString& name : ReleaseArchive::ReleaseFiles())
      known << name << name + QStringLiteral(".previous");
    QStringList left;
    for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System))
      if (!known.contains(name)) left << name;
    return left;
  }

  QList<Started> StartedPrograms() const {
    QList<Started> started;
    for (const QByteArray& line : ReadAll(record_).split('\n')) {
      const QList<QByteArray> fields = line.split(' ');
      if (fields.size() == 3)
        started.append(
            {QString::fromUtf8(fields[0]), fields[1].toLongLong(), QString::fromUtf8(fields[2])});
    }
    return started;
  }

  QStringList StartedTags(qsizetype count) const {
    WaitUntil([&] { return StartedPrograms().size() >= count; });
    QStringList tags;
    for (const Started& started : StartedPrograms()) tags << started.tag;
    return tags;
  }

  QString Log() const { return QString::fromUtf8(ReadAll(In("KorvelUpdater.log"))); }

  QMap<QString, QByteArray> Everything() const {
    return Snapshot(root_.path(), {QStringLiteral("KorvelUpdater.log"),
                                   QStringLiteral("started.txt"), QStringLiteral("KorvelTV.lock")});
  }

  QTemporaryDir root_;
  QString folder_;
  QString downloads_;
  QString record_;
  QString archive_;
  QByteArray oldProgram_;
  ReleaseSigningKey key_;
  int killedFolders_ = 0;
};

TEST_F(UpdaterProcess, ASignedReleaseIsInstalledAndStarted) {
  const QList<ReleaseEntry> release = NewRelease(true);
  WriteFile(archive_, key_.SignedArchive("1.0.0.1", release));
  const QByteArray oldUpdater = ReadAll(In("KorvelUpdater"));

  EXPECT_EQ(RunUpdater(Environment()), 0) << Log().toStdString();

  for (const ReleaseEntry& entry : release) {
    const QString path = folder_ + u'/' + entry.name;
    EXPECT_EQ(ReadAll(path), entry.bytes) << entry.name.toStdString();
    EXPECT_EQ(QFileInfo(path).isExecutable(), entry.name != QStringLiteral("README.md"));
  }
  EXPECT_EQ(ReadAll(In("KorvelTV.bin.previous")), oldProgram_);
  EXPECT_EQ(ReadAll(In("KorvelUpdater.previous")), oldUpdater);
  EXPECT_EQ(ReadAll(In("korvel-feedcheck.previous")), "old feedcheck\n");
  EXPECT_EQ(ReadAll(In("README.md.previous")), "old readme\n");
  EXPECT_TRUE(QFileInfo(In("KorvelTV.bin.previous")).isExecutable());
  // Settings, layout and the data folder are the office's: never touched.
  EXPECT_EQ(ReadAll(In("KorvelTV.xml")), "<settings>kept</settings>\n");
  EXPECT_EQ(ReadAll(In("KorvelTVTitels.xml")), "<layout>kept</layout>\n");
  EXPECT_EQ(ReadAll(In("KorvelTV/XML/TV_KORVEL.XML")), "<KorvelInfoBlok></KorvelInfoBlok>\n");
  EXPECT_FALSE(QFileInfo::exists(archive_));

  EXPECT_EQ(StartedTags(1), QStringList{QStringLiteral("new")});
  ASSERT_FALSE(StartedPrograms().isEmpty());
  EXPECT_EQ(QFileInfo(StartedPrograms().first().folder).canonicalFilePath(),
            QFileInfo(folder_).canonicalFilePath());
  EXPECT_TRUE(Log().contains(QStringLiteral("update to 1.0.0.1 complete")));
  // The lock is free again for the new program.
  SingleInstanceLock lock(folder_);
  EXPECT_TRUE(lock.TryLock());
}

struct RefusalCase {
  const char* label;
  std::function<QByteArray(const ReleaseSigningKey&, const QList<ReleaseEntry>&)> archive;
  const char* keyOverride;  // nullptr: the test key
  const char* reason;       // a part of the logged reason
};

// Each kind of hostile entry is refused by the reader (test_release_archive); here the program
// shows that a refusal, whatever its reason, changes nothing and brings the old program back.
TEST_F(UpdaterProcess, RefusedFilesChangeNothingAndTheOldProgramStartsAgain) {
  const RefusalCase cases[] = {
      {"tampered program",
       [](const ReleaseSigningKey& key, const QList<ReleaseEntry>& release) {
         QByteArray archive = key.SignedArchive("1.0.0.1", release);
         return archive.replace("exec sleep 30", "exec sleep 31");
       },
       nullptr, "signature does not match"},
      {"another signer",
       [](const ReleaseSigningKey&, const QList<ReleaseEntry>& release) {
         return ReleaseSigningKey().SignedArchive("1.0.0.1", release);
       },
       nullptr, "signature does not match"},
      {"unsigned",
       [](const ReleaseSigningKey&, const QList<ReleaseEntry>& release) {
         return ReleaseArchive::SignedPart("1.0.0.1", release);
       },
       nullptr, "signature does not match"},
      {"entry outside the folder",
       [](const ReleaseSigningKey& key, QList<ReleaseEntry> release) {
         release[3].name = QStringLiteral("../README.md");
         return key.SignedArchive("1.0.0.1", release);
       },
       nullptr, "\"..\""},
      {"same version again",
       [](const ReleaseSigningKey& key, const QList<ReleaseEntry>& release) {
         return key.SignedArchive("1.0.0.0", release);
       },
       nullptr, "not newer than the installed 1.0.0.0"},
      {"build without key",
       [](const ReleaseSigningKey& key, const QList<ReleaseEntry>& release) {
         return key.SignedArchive("1.0.0.1", release);
       },
       "", "no update public key"},
  };
  for (const RefusalCase& test : cases) {
    WriteFile(archive_, test.archive(key_, NewRelease(true)));
    const QMap<QString, QByteArray> before = Everything();
    const qsizetype startedBefore = StartedPrograms().size();
    QProcessEnvironment environment = Environment();
    if (test.keyOverride != nullptr)
      environment.insert(QStringLiteral("KORVEL_UPDATER_PUBLIC_KEY"),
                         QString::fromUtf8(test.keyOverride));

    EXPECT_EQ(RunUpdater(environment), 1) << test.label;
    EXPECT_EQ(Everything(), before) << test.label;
    EXPECT_FALSE(QFileInfo::exists(root_.path() + QStringLiteral("/README.md"))) << test.label;
    EXPECT_TRUE(Log().contains(QStringLiteral("refused"))) << test.label;
    EXPECT_TRUE(Log().contains(QString::fromUtf8(test.reason))) << test.label << "\n"
                                                                << Log().toStdString();
    const QStringList tags = StartedTags(startedBefore + 1);
    EXPECT_EQ(tags.size(), startedBefore + 1) << test.label;
    EXPECT_EQ(tags.value(startedBefore), QStringLiteral("old")) << test.label;
    QFile::remove(In("KorvelUpdater.log"));
  }
}

TEST_F(UpdaterProcess, AMissingInstallationFileIsRefused) {
  const QMap<QString, QByteArray> before = Everything();
  EXPECT_EQ(RunUpdater(Environment()), 1);
  EXPECT_EQ(Everything(), before);
  EXPECT_TRUE(Log().contains(QStringLiteral("cannot read the installation file")));
  EXPECT_EQ(StartedTags(1), QStringList{QStringLiteral("old")});
}

TEST_F(UpdaterProcess, AProgramThatDoesNotEndInTimeLeavesEverythingAsItWas) {
  WriteFile(archive_, key_.SignedArchive("1.0.0.1", NewRelease(true)));
  const QMap<QString, QByteArray> before = Everything();
  SingleInstanceLock runningProgram(folder_);
  ASSERT_TRUE(runningProgram.TryLock());

  EXPECT_EQ(RunUpdater(Environment(300)), 2);
  EXPECT_EQ(Everything(), before);
  EXPECT_TRUE(StartedPrograms().isEmpty());
  EXPECT_TRUE(Log().contains(QStringLiteral("the program still runs after 0.3 s")));
}

TEST_F(UpdaterProcess, TheUpdaterWaitsForTheProgramToEnd) {
  WriteFile(archive_, key_.SignedArchive("1.0.0.1", NewRelease(true)));
  SingleInstanceLock runningProgram(folder_);
  ASSERT_TRUE(runningProgram.TryLock());
  QProcess updater;
  StartUpdater(&updater, Environment(30000));
  ASSERT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("started for")); }));
  EXPECT_EQ(ReadAll(In("KorvelTV.bin")), oldProgram_);
  runningProgram.Unlock();

  ASSERT_TRUE(updater.waitForFinished(60000));
  EXPECT_EQ(updater.exitCode(), 0) << Log().toStdString();
  EXPECT_EQ(ReadAll(In("KorvelTV.bin")), NewRelease(true)[0].bytes);
}

TEST_F(UpdaterProcess, ANewProgramThatEndsAtOnceIsRolledBack) {
  WriteFile(archive_, key_.SignedArchive("1.0.0.1", NewRelease(false)));
  const QByteArray oldUpdater = ReadAll(In("KorvelUpdater"));

  EXPECT_EQ(RunUpdater(Environment()), 3) << Log().toStdString();
  EXPECT_EQ(ReadAll(In("KorvelTV.bin")), oldProgram_);
  EXPECT_TRUE(QFileInfo(In("KorvelTV.bin")).isExecutable());
  EXPECT_EQ(ReadAll(In("KorvelUpdater")), oldUpdater);
  EXPECT_EQ(ReadAll(In("korvel-feedcheck")), "old feedcheck\n");
  EXPECT_EQ(ReadAll(In("README.md")), "old readme\n");
  EXPECT_EQ(ReadAll(In("KorvelTV.xml")), "<settings>kept</settings>\n");
  EXPECT_EQ(StartedTags(2), (QStringList{QStringLiteral("new"), QStringLiteral("old")}));
  EXPECT_TRUE(Log().contains(QStringLiteral("did not keep running for 1.5 s: exit status 3")));
  EXPECT_TRUE(Log().contains(QStringLiteral("the previous files are back in place")));
}

// A systemd stop kills the updater wherever it is. Killed right before each of its changes in
// turn, whether of the install or of putting the old release back after the new program ended at
// once, it leaves a folder that its next run on the same file, or the program's next start,
// makes one whole release again; the *.previous files always hold the old one.
TEST_F(UpdaterProcess, AKillAtAnyChangeLeavesOneWholeReleaseAfterRecovery) {
  const QMap<QString, QByteArray> oldRelease = Files(QString());
  for (const bool newProgramRuns : {true, false}) {
    SCOPED_TRACE(newProgramRuns ? "the new program runs" : "the new program ends at once");
    const QList<ReleaseEntry> release = RunnableRelease(newProgramRuns);
    const QMap<QString, QByteArray> newRelease = FilesOf(release);
    const QByteArray archive = key_.SignedArchive("1.0.0.1", release);
    QProcessEnvironment environment = Environment();
    // A program that keeps running is never mistaken for one that ended, however short the watch.
    if (newProgramRuns) environment.insert(QStringLiteral("KORVEL_UPDATER_WATCH_MS"), "200");
    const int undisturbed = newProgramRuns ? 0 : 3;

    // Recovered by the updater, run again on the same file: it ends as an undisturbed run does.
    // Above all it never installs the new release over itself, which would make it *.previous.
    // A run killed while it put the old release back had deleted the file already: the next run
    // only finishes that, and refuses the missing file.
    const auto byTheUpdater = [&] {
      const int expected = QFileInfo::exists(archive_) ? undisturbed : 1;
      EXPECT_EQ(RunUpdater(environment), expected) << Log().toStdString();
      EXPECT_EQ(Files(QString()), newProgramRuns ? newRelease : oldRelease);
      EXPECT_EQ(Files(QStringLiteral(".previous")), oldRelease);
      EXPECT_EQ(Leftovers(), QStringList());
      EXPECT_FALSE(QFileInfo::exists(archive_));
    };
    EXPECT_EQ(KillAtEachChange(archive, environment, byTheUpdater), undisturbed);

    // Recovered by the program's start, as KorvelTV does it: an install past its journal's commit
    // point is completed, a rollback that had begun is too.
    const auto byTheProgram = [&] {
      SingleInstanceLock lock(folder_);
      ASSERT_TRUE(lock.TryLock());
      const QByteArray program = ReadAll(In("KorvelTV.bin"));
      InterruptedInstallOutcome outcome;
      EXPECT_TRUE(FinishInterruptedInstall(folder_, &outcome)) << outcome.error.toStdString();
      EXPECT_EQ(outcome.journal.version, QStringLiteral("1.0.0.1"));
      const bool back = outcome.action == InterruptedInstallOutcome::Action::RolledBack;
      EXPECT_FALSE(newProgramRuns && back) << "a new program that runs is never taken out";
      EXPECT_EQ(Files(QString()), back ? oldRelease : newRelease);
      EXPECT_EQ(Files(QStringLiteral(".previous")), oldRelease);
      EXPECT_EQ(Leftovers(), QStringList());
      EXPECT_EQ(outcome.programReplaced, program != ReadAll(In("KorvelTV.bin")));
      // Finished once, there is nothing left to find.
      EXPECT_TRUE(FinishInterruptedInstall(folder_, &outcome));
      EXPECT_FALSE(outcome.found);
    };
    EXPECT_EQ(KillAtEachChange(archive, environment, byTheProgram), undisturbed);
  }
}

// A journal left while the files were still being written only has staged files to remove; one
// that cannot be understood changes nothing at all.
TEST(InterruptedInstall, AStagedInstallIsDiscardedAndADamagedJournalChangesNothing) {
  InstallJournal staged;
  staged.version = QStringLiteral("1.0.0.1");
  for (const QString& name : ReleaseArchive::ReleaseFiles()) staged.files.append({name, true});
  struct Case {
    const char* label;
    QByteArray journal;
    bool finished;
  };
  const Case cases[] = {
      {"staging", staged.ToText(), true},
      {"a name outside the release",
       "KORVELTV-JOURNAL 1\nstep install\nversion 1.0.0.1\nexisted ../KorvelTV.xml\nend\n", false},
      {"cut short", staged.ToText().chopped(4), false},
  };
  for (const Case& test : cases) {
    QTemporaryDir folder;
    for (const QString& name : ReleaseArchive::ReleaseFiles())
      WriteFile(folder.filePath(name), "old " + name.toUtf8(), name != QStringLiteral("README.md"));
    WriteFile(folder.filePath(InstallJournal::FileName()), test.journal);
    for (const char* name :
         {"KorvelTV.bin.new", "README.md.previous.new", "KorvelUpdater.journal.new"})
      WriteFile(folder.filePath(QString::fromUtf8(name)), "staged");
    const QMap<QString, QByteArray> before = Snapshot(folder.path(), {});

    InterruptedInstallOutcome outcome;
    EXPECT_EQ(FinishInterruptedInstall(folder.path(), &outcome), test.finished) << test.label;
    EXPECT_TRUE(outcome.found) << test.label;
    EXPECT_FALSE(outcome.programReplaced) << test.label;
    if (test.finished) {
      EXPECT_EQ(outcome.action, InterruptedInstallOutcome::Action::Discarded) << test.label;
      QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
      left.sort();
      QStringList release = ReleaseArchive::ReleaseFiles();
      release.sort();
      EXPECT_EQ(left, release) << test.label;
      for (const QString& name : ReleaseArchive::ReleaseFiles())
        EXPECT_EQ(ReadAll(folder.filePath(name)), "old " + name.toUtf8()) << test.label;
    } else {
      EXPECT_TRUE(outcome.error.contains(InstallJournal::FileName()))
          << test.label << outcome.error.toStdString();
      EXPECT_EQ(Snapshot(folder.path(), {}), before) << test.label;
    }
  }
}

TEST(ReleaseInstaller, AFullDiskLeavesTheOldFilesWhole) {
  QTemporaryDir folder;
  QMap<QString, QByteArray> old;
  for (const QString& name : ReleaseArchive::ReleaseFiles()) {
    old.insert(name, "old " + name.toUtf8());
    WriteFile(folder.filePath(name), old.value(name), name != QStringLiteral("README.md"));
  }
  // The last file does not fit, after the ones before it and the copies of the old ones were
  // written: none of them may stay behind.
  ReleaseArchive release;
  release.version = QStringLiteral("1.0.0.1");
  release.entries = ReleaseSigningKey::Entries("new");
  release.entries.last().bytes = QByteArray(256 * 1024, 'R');

  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const struct rlimit small = {64 * 1024, limit.rlim_max};
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ReleaseInstaller installer(folder.path());
  QString error;
  const bool installed = installer.Install(release, &error);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(installed);
  EXPECT_TRUE(error.contains(QStringLiteral("README.md"))) << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("nothing was changed"))) << error.toStdString();
  for (const QString& name : ReleaseArchive::ReleaseFiles())
    EXPECT_EQ(ReadAll(folder.filePath(name)), old.value(name)) << name.toStdString();
  // No staged file and no journal is left beside them.
  for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_TRUE(old.contains(name)) << name.toStdString();
}

TEST(UpdaterLog, KeepsItsLastLinesWithinTheLimit) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("KorvelUpdater.log"));
  UpdaterLog log(path, 1000);
  for (int i = 0; i < 100; ++i) log.Write(QStringLiteral("line %1").arg(i));
  const QByteArray contents = ReadAll(path);
  EXPECT_LE(contents.size(), 1000);
  EXPECT_GT(contents.size(), 500);
  EXPECT_TRUE(contents.endsWith(" line 99\n"));
  // Whole lines only, each with its time stamp.
  for (const QByteArray& line : contents.trimmed().split('\n'))
    EXPECT_TRUE(QDateTime::fromString(QString::fromUtf8(line.split(' ').first()), Qt::ISODateWithMs)
                    .isValid())
        << line.toStdString();
}

}  // namespace
