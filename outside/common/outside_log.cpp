/*
 * Defines the outside programs' logging category, named "pellaro.outside".
 */
#include "outside_log.h"

Q_LOGGING_CATEGORY(lcOutside, "pellaro.outside")
