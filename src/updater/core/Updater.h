#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class UpdaterLog;

// What the updater program works with. The program fills it from its build; only the test build
// of the updater can take other values from its environment.
struct UpdaterSettings {
  QString programFolder;  // the updater's own folder
  QString publicKeyHex;   // the release signer's Ed25519 public key; empty refuses every file
  QString ownVersion;     // the installed release, which an archive must be newer than
  int waitMs = 60000;     // how long the program may take to end
  int watchMs = 10000;    // a new program that ends within this time failed to start
  QString serviceUnit;    // the systemd user service the program runs as; empty: none
  // Called right before each change of an installed file; only the test build sets it, to end
  // itself halfway through an install.
  std::function<void()> beforeInstalledFileChange;
};

// Exit status of the updater program.
enum class UpdaterOutcome : int {
  Installed = 0,   // the new release runs
  Refused = 1,     // the installation file was refused; the old program was started again
  GaveUp = 2,      // the program did not end in time; nothing changed
  RolledBack = 3,  // the new program ended at once; the previous files are back and started
  Failed = 4,      // the files could not be written; the previous ones are in place and started
};

// The updater, started as "KorvelUpdater 'PATH'" just after the program has asked itself to end:
// waits until the program has ended, checks the installation file's signature before anything
// changes, installs the release and watches the new program start; puts the previous release back
// when it does not. A program that ran as a systemd user service is started through that service
// again, whatever the outcome.
class Updater {
 public:
  explicit Updater(UpdaterSettings settings);
  UpdaterOutcome Run(const QStringList& arguments);

  static QString LogFileName() { return QStringLiteral("KorvelUpdater.log"); }
  // The one argument without the apostrophes around it.
  static QString InstallationPath(const QStringList& arguments);

 private:
  void StartProgram(UpdaterLog& log, const QString& which);

  UpdaterSettings settings_;
};
