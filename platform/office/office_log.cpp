/*
 * Defines lcOffice, the logging category "pellaro.office" used by the office code.
 */
#include "office_log.h"

Q_LOGGING_CATEGORY(lcOffice, "pellaro.office")
