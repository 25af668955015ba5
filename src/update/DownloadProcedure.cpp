#include "update/DownloadProcedure.h"

// Stands in until the download dialog arrives.
void RunDownloadProcedure(TVexaAppUpdateNotifyBox&) {}
