/*
 * Defines the logging categories the server's files log under.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcRequests, "oaserver.requests")
Q_LOGGING_CATEGORY(lcUpload, "oaserver.upload")
Q_LOGGING_CATEGORY(lcAdmin, "oaserver.admin")
Q_LOGGING_CATEGORY(lcData, "oaserver.data")
