#pragma once

#include <QString>

// Downloads url into file: the answer goes to a temporary file beside it and replaces file
// only when the whole answer came with a success status. Waits in a local event loop, so
// the agent keeps serving its tray and its bus while the download runs.
bool downloadFile(const QString &url, const QString &file, int timeLimitMs = 60000);
