#pragma once

#include <QString>
#include <QStringList>

// The systemd user service the program may run as, and the few requests to the user service
// manager that an update needs. The service's unit file names itself to the program through the
// environment variable KORVEL_TV_SERVICE; a program started by hand has none, and then none of
// this is used.
//
// Every request runs systemctl or systemd-run with its arguments as a list (never a shell), waits
// for it within a bound, and reports a failure with what the tool printed.
namespace UserService {

inline constexpr const char* kEnvironmentVariable = "KORVEL_TV_SERVICE";

// The service this process runs as, or empty. Only a plain unit name counts ("name.service" of
// letters, digits and "-_.@\:"), so the value can only ever name a unit.
QString CurrentUnit();
bool IsUnitName(const QString& unit);

// Starts program in a transient unit of the user manager, outside the service's control group,
// so that it outlives the end of the service: the manager stops every process of a service
// whose main process ends. The program gets the manager's environment and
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

}  // namespace UserService
