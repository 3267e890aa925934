/*
 * Defines the general and the credential logging categories for companion code.
 */
#include "companion_log.h"

Q_LOGGING_CATEGORY(lcCompanion, "pellaro.companion")
Q_LOGGING_CATEGORY(lcCompanionCredentials, "pellaro.companion.credentials")
