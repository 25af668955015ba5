#pragma once

#include <functional>

class TVexaAppUpdateNotifyBox;

// The download procedure behind "Download en installeer": saves, verifies and hands over the
// release that the notice dialog offers. Returns when it has ended.
void RunDownloadProcedure(TVexaAppUpdateNotifyBox& notify);

// How a verified download ends the program: QCoreApplication::quit, so that every window closes
// and both settings files are written. Tests put their own function in its place; the previous
// one is returned.
using EndApplicationFunction = std::function<void()>;
EndApplicationFunction SetEndApplicationForTesting(EndApplicationFunction function);
