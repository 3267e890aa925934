/*
 * Defines the bus logging category, with info messages and above enabled by default.
 */
#include "desk_log.h"

Q_LOGGING_CATEGORY(lcDeskBus, "pellaro.bus", QtInfoMsg)
