#pragma once

#include <QString>
#include <QStringList>

// The user service the program may run as: what starts it at log-in and brings it back after a
// crash or a hang, and the few requests to it that an update needs (run the updater outside the
// program, start and stop the program, find its process). The service names itself to the program
// through the environment variable KORVEL_TV_SERVICE; a program started by hand has none, and
// then none of this is used. Each system has its own file: UserService_<system>.cpp (on Linux
// a systemd user service, asked through systemctl and systemd-run).
//
// Every request waits within a bound and reports a failure with the reason.
namespace UserService {

inline constexpr const char* kEnvironmentVariable = "KORVEL_TV_SERVICE";
// On Windows the service is the program's own log-on start, KorvelTVStart.exe, which names itself
// so.
inline constexpr const char* kWindowsUnit = "KorvelTVStart";

// The service this process runs as, or empty. Only a plain service name counts (on Linux
// "name.service" of letters, digits and "-_.@\:"), so the value can only ever name a service.
QString CurrentUnit();
bool IsUnitName(const QString& unit);

// Starts program outside the service, so that it outlives the service's end (systemd stops every
// process of a service whose main process ends). The program gets the service's environment and
// KORVEL_TV_SERVICE=serviceUnit.
bool StartOutside(const QString& program, const QStringList& arguments,
                  const QString& workingFolder, const QString& serviceUnit, QString* error);

// Starts the service and waits until it is running (for a service that notifies: until it said
// it is ready), or failed to start.
bool Start(const QString& unit, int timeoutMs, QString* error);
// Stops the service (its restarts included) and waits until it has ended.
bool Stop(const QString& unit, int timeoutMs, QString* error);
// The process id of the service's main process; 0 when none runs.
qint64 MainProcessId(const QString& unit);

// Ends the watcher that this system's log-on start keeps on the program folder, if one runs, so
// that it starts nothing again while the program is ended for an installation (Windows'
// KorvelTVStart.exe). Where the system's own service manager does the watching (Linux) there is
// nothing of ours to end.
bool StopFolderWatcher(int timeoutMs, QString* error);

}  // namespace UserService
