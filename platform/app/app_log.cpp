/*
 * Defines the platform's four logging categories, each showing info messages and above by default.
 */
#include "app_log.h"

Q_LOGGING_CATEGORY(lcApp, "pellaro.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShell, "pellaro.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSound, "pellaro.sound", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReach, "pellaro.reach", QtInfoMsg)
