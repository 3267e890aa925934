/*
 * Defines the logging category pellaro.lumeno, which qCDebug(lcLumeno) writes to.
 */
#include "lumeno_log.h"

Q_LOGGING_CATEGORY(lcLumeno, "pellaro.lumeno")
