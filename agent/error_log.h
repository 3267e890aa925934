#pragma once

#include <QString>

// Appends one line to Errors.txt in the agent's directory: local time as
// "yyyy-mm-dd hh:mm:ss", two spaces, the text, in GBK, ended by CR LF. The log is the
// administrator's only trace of the agent's failures, so a failure to write it is reported
// on the debug log and never raised: logError is also the last step of the exception
// handler.
bool logError(const QString &text);
QString errorLogPath();
