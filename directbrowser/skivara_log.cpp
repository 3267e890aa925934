/*
 * Defines the logging category pellaro.skivara that Skivara's code logs under.
 */
#include "skivara_log.h"

Q_LOGGING_CATEGORY(lcSkivara, "pellaro.skivara")
