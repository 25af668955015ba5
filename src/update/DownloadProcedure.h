#pragma once

class TVexaAppUpdateNotifyBox;

// The download procedure behind "Download en installeer": saves, verifies and hands over the
// release that the notice dialog offers. Returns when it has ended.
void RunDownloadProcedure(TVexaAppUpdateNotifyBox& notify);
